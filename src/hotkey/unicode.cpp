#include "hotkey/unicode.h"

namespace tandrel::hotkey {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Non-ASCII characters whose full upper-case mapping is ASCII only.
const char* ascii_upper_of(char32_t cp) {
    switch (cp) {
        case 0x00DF:
            return "SS";  // sharp s
        case 0x0131:
            return "I";  // dotless i
        case 0x017F:
            return "S";  // long s
        case 0xFB00:
            return "FF";
        case 0xFB01:
            return "FI";
        case 0xFB02:
            return "FL";
        case 0xFB03:
            return "FFI";
        case 0xFB04:
            return "FFL";
        case 0xFB05:
            return "ST";
        case 0xFB06:
            return "ST";
        default:
            return nullptr;
    }
}

// Non-ASCII characters whose full lower-case mapping is ASCII only.
const char* ascii_lower_of(char32_t cp) {
    return cp == 0x212A ? "k" : nullptr;
}  // Kelvin sign

template <class AsciiMap, class WideMap>
std::optional<std::string> map_to_ascii(std::string_view s, AsciiMap ascii, WideMap wide) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        Utf8Char c = decode_utf8(s, i);
        i += c.len;
        if (c.cp < 0x80) {
            out += ascii(static_cast<char>(c.cp));
            continue;
        }
        const char* mapped = c.valid ? wide(c.cp) : nullptr;
        if (!mapped) return std::nullopt;
        out += mapped;
    }
    return out;
}

}  // namespace

Utf8Char decode_utf8(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    unsigned char b0 = byte(0);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    if (b0 < 0xC2 || b0 > 0xF4) return {kReplacement, 1, false};
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
    char32_t cp = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        // An invalid sequence is replaced as a whole: its lead byte and the bytes that fitted.
        if (at + k >= s.size()) return {kReplacement, k, false};
        unsigned char b = byte(k);
        bool fits = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!fits) return {kReplacement, k, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len, true};
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        Utf8Char c = decode_utf8(s, begin);
        if (!c.valid || !is_white_space(c.cp)) break;
        begin += c.len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               is_continuation(static_cast<unsigned char>(s[start])))
            --start;
        Utf8Char c = decode_utf8(s, start);
        if (!c.valid || start + c.len != end || !is_white_space(c.cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::optional<std::string> ascii_lowercase(std::string_view s) {
    auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
    return map_to_ascii(s, lower, ascii_lower_of);
}

std::optional<std::string> ascii_uppercase(std::string_view s) {
    auto upper = [](char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch; };
    return map_to_ascii(s, upper, ascii_upper_of);
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        Utf8Char c = decode_utf8(s, i);
        if (c.valid)
            out.append(s.substr(i, c.len));
        else
            out += "\xEF\xBF\xBD";
        i += c.len;
    }
    return out;
}

}  // namespace tandrel::hotkey
