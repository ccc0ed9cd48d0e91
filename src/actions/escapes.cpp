/*
 * Two text escapes for actions. One doubles PowerShell single quotes, both straight and
 * typographic. The other percent-encodes clipboard text for URLs.
 */
#include "actions/escapes.h"

#include <algorithm>

namespace tandrel::actions {

namespace {

// U+2018..U+201B are E2 80 98..9B in UTF-8.
bool is_typographic_quote_at(std::string_view s, std::size_t i) {
    // The i + 2 check keeps the three-byte read in bounds, so a cut-off sequence at the end is
    // copied byte by byte.
    return i + 2 < s.size() && s[i] == '\xE2' && s[i + 1] == '\x80' &&
           static_cast<unsigned char>(s[i + 2]) >= 0x98 &&
           static_cast<unsigned char>(s[i + 2]) <= 0x9B;
}

// The URI unreserved set; every other byte, including each byte of multi-byte UTF-8, gets encoded.
bool is_unreserved(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

}  // namespace

std::string escape_ps_quotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\'') {
            out += "''";
            i += 1;
        } else if (is_typographic_quote_at(text, i)) {
            std::string_view q = text.substr(i, 3);
            out += q;
            out += q;
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string percent_encode_clipboard(std::string text) {
    auto needs = [](char c) { return !is_unreserved(static_cast<unsigned char>(c)); };
    // When no byte needs encoding, the text is returned as is, with no second buffer.
    if (std::none_of(text.begin(), text.end(), needs)) return text;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // In the worst case every byte becomes three characters; a space, for example, becomes %20.
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (is_unreserved(b)) {
            out += c;
        } else {
            out += '%';
            // The high nibble comes first, then the low one, so byte 0xC3 gives %C3.
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

}  // namespace tandrel::actions
