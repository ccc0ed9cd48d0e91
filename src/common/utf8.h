#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// One decoded UTF-8 sequence. An ill-formed one decodes as U+FFFD with valid = false, its
// length being the maximal ill-formed prefix (at least one byte), as lossy decoding replaces it.
struct Utf8Char {
    char32_t cp;
    std::size_t len;
    bool valid;
};

Utf8Char decode_utf8(std::string_view s, std::size_t at);

// True when the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: each maximal ill-formed subpart becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The number of UTF-16 code units of well-formed UTF-8 text, or nullopt when it is ill-formed.
std::optional<std::size_t> utf16_units(std::string_view utf8);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// Removes leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view s);

}  // namespace tandrel
