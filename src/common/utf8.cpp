/*
 * UTF-8 helpers built on one decoder, decode_utf8, which reads one character at an offset. It
 * reports the code point, the byte length and whether the character was well formed. The
 * validator, the lossy copier, the UTF-16 counter and the trimmer all step by that length, which
 * is at least 1. An ill-formed sequence therefore advances by the bytes it consumed and never
 * stalls.
 */
#include "common/utf8.h"

#include <cstdint>

namespace tandrel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

// at must be below s.size(), because the first byte is read without a check.
Utf8Char decode_utf8(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    unsigned char b0 = byte(0);
    if (b0 < 0x80) return {b0, 1, true};
    // Bytes 0x80 to 0xC1 and 0xF5 upward cannot start a well-formed sequence, so each is replaced
    // alone as one byte.
    if (b0 < 0xC2 || b0 > 0xF4) return {kReplacement, 1, false};
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
    // The lead keeps its low 7-len bits. For 0xE2, len is 3, 0x7F>>3 is 0x0F, and the start value
    // is 0x2.
    char32_t cp = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        // An ill-formed sequence is replaced as a whole: its lead byte and the bytes that fitted.
        if (at + k >= s.size()) return {kReplacement, k, false};
        unsigned char b = byte(k);
        bool fits = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!fits) return {kReplacement, k, false};
        // For example, E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len, true};
}

bool valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // ASCII bytes skip the decoder.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        Utf8Char c = decode_utf8(bytes, i);
        if (!c.valid) return false;
        i += c.len;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t ascii = i;  // texts are mostly ASCII: copy such runs whole
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80)
            ++ascii;
        out.append(bytes.substr(i, ascii - i));
        if ((i = ascii) == bytes.size()) break;
        Utf8Char c = decode_utf8(bytes, i);
        if (c.valid)
            out.append(bytes.substr(i, c.len));
        else
            out.append("\xEF\xBF\xBD");
        // An ill-formed sequence of k bytes yields one U+FFFD and advances by k.
        i += c.len;
    }
    return out;
}

std::optional<std::size_t> utf16_units(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        Utf8Char c = decode_utf8(utf8, i);
        if (!c.valid) return std::nullopt;
        // Code points from U+10000 take a surrogate pair, so "a€😀" counts 1+1+2 = 4 units. Any
        // ill-formed byte makes the whole result nullopt.
        units += c.cp >= 0x10000 ? 2 : 1;
        i += c.len;
    }
    return units;
}

bool is_white_space(char32_t cp) {
    // The code points of Unicode's White_Space property.
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        Utf8Char c = decode_utf8(s, begin);
        // An ill-formed byte stops the trim, so white space after it is kept.
        if (!c.valid || !is_white_space(c.cp)) break;
        begin += c.len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        // Steps back over at most three continuation bytes, never past begin, to find a candidate
        // lead byte.
        while (start > begin && end - start < 4 &&
               is_continuation(static_cast<unsigned char>(s[start])))
            --start;
        Utf8Char c = decode_utf8(s, start);
        if (!c.valid || start + c.len != end || !is_white_space(c.cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

}  // namespace tandrel
