#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TANDREL_JSON_SSE2 1
#endif

namespace tandrel::json {

static_assert(std::endian::native == std::endian::little, "byte order of the word scans");

inline bool special_byte(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

// Whether n bytes (one to two words long) agree: the first and the last word, overlapping.
template <class Word>
bool same_ends(const char* a, const char* b, std::size_t n) {
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Equality of short texts (member names, tags) without a library call.
inline bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) return same_ends<std::uint64_t>(a.data(), b.data(), n);
    if (n >= 4 && n < 8) return same_ends<std::uint32_t>(a.data(), b.data(), n);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The first index at or after i whose byte ends a plain run of string text: a quote, a
// backslash, a control byte or a byte >= 0x80. s.size() when there is none.
inline std::size_t find_special(std::string_view s, std::size_t i) {
    const char* p = s.data();
    const std::size_t n = s.size();
#ifdef TANDREL_JSON_SSE2
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Signed compare: bytes >= 0x80 are negative, so "below a blank" takes them too.
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_cmplt_epi8(v, space));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
            return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        const std::uint64_t quote_x = x ^ (ones * '"');
        const std::uint64_t backslash_x = x ^ (ones * '\\');
        // Each term flags its lowest matching byte exactly (borrows only run upwards).
        const std::uint64_t found = (((x - ones * 0x20) & ~x) | ((quote_x - ones) & ~quote_x) |
                                     ((backslash_x - ones) & ~backslash_x) | x) &
                                    highs;
        if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
    while (i < n && !special_byte(static_cast<unsigned char>(p[i])))
        ++i;
    return i;
}

// The first index at or after i whose byte is not a blank; s.size() when there is none.
inline std::size_t skip_blanks(std::string_view s, std::size_t i) {
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        x ^= 0x2020202020202020u;
        if (x) return i + static_cast<std::size_t>(std::countr_zero(x)) / 8;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i;
}

inline bool blank_byte(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// The first index at or after i whose byte is not JSON white space; s.size() when there is
// none. A line end and the next line's indentation mostly fit in one 16-byte step.
inline std::size_t skip_space(std::string_view s, std::size_t i) {
    const char* p = s.data();
    const std::size_t n = s.size();
#ifdef TANDREL_JSON_SSE2
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
        if (const auto other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xffffu)
            return i + static_cast<std::size_t>(std::countr_zero(other));
    }
    while (i < n && blank_byte(p[i]))
        ++i;
#else
    while (i < n && blank_byte(p[i]))
        if (p[i++] == '\n') i = skip_blanks(s, i);
#endif
    return i;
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
