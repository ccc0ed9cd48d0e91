#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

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

inline bool is_cont(std::string_view s, std::size_t i, unsigned char lo = 0x80,
                    unsigned char hi = 0xbf) {
    if (i >= s.size()) return false;
    auto c = static_cast<unsigned char>(s[i]);
    return c >= lo && c <= hi;
}

// Length of the well-formed UTF-8 sequence starting at i (a byte >= 0x80), or 0.
inline std::size_t utf8_length(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xc2 && c <= 0xdf) return is_cont(s, i + 1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        unsigned char lo = c == 0xe0 ? 0xa0 : 0x80;
        unsigned char hi = c == 0xed ? 0x9f : 0xbf;
        return is_cont(s, i + 1, lo, hi) && is_cont(s, i + 2) ? 3 : 0;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        unsigned char lo = c == 0xf0 ? 0x90 : 0x80;
        unsigned char hi = c == 0xf4 ? 0x8f : 0xbf;
        return is_cont(s, i + 1, lo, hi) && is_cont(s, i + 2) && is_cont(s, i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace tandrel::json
