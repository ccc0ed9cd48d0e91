#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel::hotkey {

// One decoded UTF-8 sequence. An invalid one decodes as U+FFFD with valid = false, its length
// being the maximal ill-formed prefix (at least one byte), as in lossy decoding.
struct Utf8Char {
    char32_t cp;
    std::size_t len;
    bool valid;
};

Utf8Char decode_utf8(std::string_view s, std::size_t at);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// Lossy decoding: every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view s);

// Removes leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view s);

// Full lower-/upper-casing, kept only when the whole result is ASCII: the combination names are
// ASCII, so a part with any other result cannot match one and gives nullopt.
std::optional<std::string> ascii_lowercase(std::string_view s);
std::optional<std::string> ascii_uppercase(std::string_view s);

}  // namespace tandrel::hotkey
