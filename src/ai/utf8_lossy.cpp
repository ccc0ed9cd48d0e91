#include "ai/utf8_lossy.h"

#include <cstddef>
#include <cstdint>

namespace tandrel::ai {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Lead {
    int continuation = -1;  // -1: the byte cannot start a sequence
    std::uint8_t second_lo = 0x80;
    std::uint8_t second_hi = 0xBF;
};

// Well-formed sequences per the Unicode table; the second byte's range rules out overlong
// forms, surrogates and code points above U+10FFFF.
Lead lead_of(std::uint8_t b) {
    if (b < 0x80) return {0};
    if (b >= 0xC2 && b <= 0xDF) return {1};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    return {};
}

// Length of the valid sequence at i, or -(bytes of its maximal invalid subpart).
std::ptrdiff_t sequence_at(std::string_view s, std::size_t i) {
    const Lead lead = lead_of(static_cast<std::uint8_t>(s[i]));
    if (lead.continuation < 0) return -1;
    std::size_t n = 1;
    for (int k = 0; k < lead.continuation; ++k, ++n) {
        if (i + n >= s.size()) return -static_cast<std::ptrdiff_t>(n);
        const auto c = static_cast<std::uint8_t>(s[i + n]);
        const std::uint8_t lo = k == 0 ? lead.second_lo : 0x80;
        const std::uint8_t hi = k == 0 ? lead.second_hi : 0xBF;
        if (c < lo || c > hi) return -static_cast<std::ptrdiff_t>(n);
    }
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t ascii = i;  // replies are mostly ASCII: copy such runs whole
        while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80)
            ++ascii;
        out.append(bytes.substr(i, ascii - i));
        if ((i = ascii) == bytes.size()) break;
        const std::ptrdiff_t n = sequence_at(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

}  // namespace tandrel::ai
