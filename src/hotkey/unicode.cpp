/*
 * Casing of a combination part, one UTF-8 character at a time: ASCII bytes go through a per-byte
 * letter shift, other characters only through a short table of those whose casing is plain ASCII,
 * and one character outside that table discards the whole result.
 */
#include "hotkey/unicode.h"

namespace tandrel::hotkey {

namespace {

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
        // A code point below 0x80 is a single ASCII byte, so the per-byte map takes it as a char.
        if (c.cp < 0x80) {
            out += ascii(static_cast<char>(c.cp));
            continue;
        }
        // An invalid sequence, or a character the table lacks, gives nullopt; an empty text gives
        // an empty string.
        const char* mapped = c.valid ? wide(c.cp) : nullptr;
        if (!mapped) return std::nullopt;
        out += mapped;
    }
    return out;
}

}  // namespace

std::optional<std::string> ascii_lowercase(std::string_view s) {
    auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
    return map_to_ascii(s, lower, ascii_lower_of);
}

// Example: "straße" gives "STRA" from the ASCII shift, "SS" for the sharp s, then "E": "STRASSE".
std::optional<std::string> ascii_uppercase(std::string_view s) {
    auto upper = [](char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch; };
    return map_to_ascii(s, upper, ascii_upper_of);
}

}  // namespace tandrel::hotkey
