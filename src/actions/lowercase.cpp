/*
 * Lower-cases UTF-8 text one code point at a time: each well-formed character is tried against the
 * multi-character table, then the word-final sigma rule, then the run table, and is re-encoded,
 * while ill-formed bytes pass through as they are. The tables come from lowercase.inc as sorted
 * arrays, and entry_at searches them by each entry's first code point. Final-sigma detection scans
 * outward from the sigma, over case-ignorable characters, to learn whether a cased letter comes
 * before it and none comes after it.
 */
#include "actions/lowercase.h"

#include <algorithm>
#include <cstdint>

#include "common/utf8.h"

namespace tandrel::actions {

namespace {

// A run of code points from first to last, inclusive, where only code points lying a multiple of
// step past first change, each by adding delta; with step 2, first F and delta 1, F+2 becomes F+3
// while F+1 is left alone.
struct LowerRun {
    char32_t first, last;
    std::int32_t delta;
    std::uint8_t step;
};

// A code point whose lower-case form is more than one code point, stored as ready-made UTF-8 text.
struct MultiLower {
    char32_t cp;
    const char* lower;  // UTF-8
};

// An inclusive range of code points, the entry type that entry_at searches in kCased and
// kCaseIgnorable.
struct CodeRange {
    char32_t first, last;
};

#include "actions/lowercase.inc"

// The last entry whose first code point is not above cp, or nullptr.
template <class T, std::size_t N>
const T* entry_at(const T (&table)[N], char32_t cp) {
    // upper_bound finds the first entry starting above cp, so the entry before it is the only
    // candidate; with entries [10,20] and [30,40], cp 25 lands on [10,20] and is rejected because
    // 25 > 20. The table must be sorted by first, with no overlaps.
    auto it = std::upper_bound(std::begin(table), std::end(table), cp,
                               [](char32_t c, const T& e) { return c < e.first; });
    if (it == std::begin(table)) return nullptr;
    const T* e = std::prev(it);
    return cp <= e->last ? e : nullptr;
}

char32_t simple_lower(char32_t cp) {
    // ASCII fast path: 'A' (0x41) + 32 gives 'a' (0x61), and every other ASCII byte stays as it
    // is.
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    const LowerRun* run = entry_at(kLowerRuns, cp);
    // A code point inside a run but off its step grid keeps its own value.
    if (!run || (cp - run->first) % run->step != 0) return cp;
    return static_cast<char32_t>(static_cast<std::int32_t>(cp) + run->delta);
}

// Linear scan, so the order of kMultiLower does not matter; the first match wins.
const char* multi_lower(char32_t cp) {
    for (const auto& m : kMultiLower)
        if (m.cp == cp) return m.lower;
    return nullptr;
}

bool is_cased(char32_t cp) {
    return entry_at(kCased, cp) != nullptr;
}

bool is_case_ignorable(char32_t cp) {
    return entry_at(kCaseIgnorable, cp) != nullptr;
}

// Standard UTF-8 encoding by size class; for example 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9.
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

// The first character that is not case-ignorable, scanning from `at` in the given direction, is
// cased.
bool cased_beyond(std::string_view s, std::size_t at, bool forward) {
    // Scanning backward first steps over continuation bytes (10xxxxxx) to reach the lead byte.
    // Case-ignorable characters are skipped, the first other character decides, and reaching
    // either end of the text gives false.
    while (forward ? at < s.size() : at > 0) {
        std::size_t i = at;
        if (!forward) {
            i = at - 1;
            while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
                --i;
        }
        auto c = decode_utf8(s, i);
        // A sequence that is ill-formed but not case-ignorable counts as not cased.
        if (!is_case_ignorable(c.cp)) return c.valid && is_cased(c.cp);
        at = forward ? i + c.len : i;
    }
    return false;
}

// Capital sigma ending a word becomes the final form.
bool is_word_final_sigma(std::string_view s, std::size_t at, std::size_t len) {
    // Final means a cased letter comes before the sigma and none comes after it, with
    // case-ignorable characters skipped both ways; a sigma with nothing cased before it is not
    // final.
    return cased_beyond(s, at, false) && !cased_beyond(s, at + len, true);
}

}  // namespace

std::string unicode_lowercase(std::string_view s) {
    std::string out;
    // Reserves only the input size; multi-character forms can make the output longer.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = decode_utf8(s, i);
        if (!c.valid) {
            // The loop moves forward by c.len, so decode_utf8 must report at least one byte for an
            // ill-formed sequence.
            out.append(s.substr(i, c.len));
        } else if (const char* multi = multi_lower(c.cp)) {
            out += multi;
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
