#include "actions/lowercase.h"

#include <locale.h>
#include <wctype.h>

#include "common/utf8.h"

namespace tandrel::actions {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kCapitalIWithDot = 0x0130;

#ifdef _WIN32
// No POSIX locales here; the C runtime's wide tables cover the Basic Multilingual Plane.
char32_t simple_lower(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return cp > 0xFFFF ? cp : static_cast<char32_t>(towlower(static_cast<wint_t>(cp)));
}

bool is_cased(char32_t cp) {
    if (cp > 0xFFFF) return false;
    auto w = static_cast<wint_t>(cp);
    return iswupper(w) || iswlower(w);
}
#else
locale_t utf8_locale() {
    // C.UTF-8 carries the full simple case tables regardless of the user's locale.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

char32_t simple_lower(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    locale_t loc = utf8_locale();
    return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)) : cp;
}

bool is_cased(char32_t cp) {
    locale_t loc = utf8_locale();
    if (!loc) return (cp | 32) >= 'a' && (cp | 32) <= 'z';
    auto w = static_cast<wint_t>(cp);
    return iswupper_l(w, loc) || iswlower_l(w, loc);
}
#endif

bool is_case_ignorable(char32_t cp) {
    return cp == '\'' || cp == '.' || cp == ':' || cp == 0x00AD || cp == 0x2019 ||
           (cp >= 0x0300 && cp <= 0x036F);
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The first character that is not case-ignorable, scanning from `at` in `step` direction, is cased.
bool cased_beyond(std::string_view s, std::size_t at, bool forward) {
    while (forward ? at < s.size() : at > 0) {
        std::size_t i = at;
        if (!forward) {
            i = at - 1;
            while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
                --i;
        }
        auto c = decode_utf8(s, i);
        if (!is_case_ignorable(c.cp)) return c.valid && is_cased(c.cp);
        at = forward ? i + c.len : i;
    }
    return false;
}

// Capital sigma ending a word becomes the final form.
bool is_word_final_sigma(std::string_view s, std::size_t at, std::size_t len) {
    return cased_beyond(s, at, false) && !cased_beyond(s, at + len, true);
}

}  // namespace

std::string unicode_lowercase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = decode_utf8(s, i);
        if (!c.valid) {
            out += s[i];
        } else if (c.cp == kCapitalIWithDot) {
            out += "i\xCC\x87";  // i + combining dot above: the only unconditional multi-character
                                 // lower case
        } else if (c.cp == kCapitalSigma && is_word_final_sigma(s, i, c.len)) {
            append_utf8(out, kFinalSigma);
        } else {
            append_utf8(out, simple_lower(c.cp));
        }
        i += c.len;
    }
    return out;
}

}  // namespace tandrel::actions
