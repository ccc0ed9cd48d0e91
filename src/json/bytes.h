#pragma once

#include <cstdint>
#include <cstring>

namespace tandrel::json {

// Eight bytes at a time: whether any byte of a word is a control character, a quote or a
// backslash (optionally also any byte >= 0x80). Exact for the question "any?".
inline bool plain_word(const char* p, bool ascii_only) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t quote = x ^ (ones * '"');
    const std::uint64_t backslash = x ^ (ones * '\\');
    std::uint64_t found =
        ((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash);
    if (ascii_only) found |= x;
    return (found & highs) == 0;
}

}  // namespace tandrel::json
