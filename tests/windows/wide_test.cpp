/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, how each direction handles
 * ill-formed input, the shape of system message texts, and taking ownership of strings allocated
 * by COM.
 */
#include "platform/windows/wide.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cwchar>

namespace tandrel::platform {
namespace {

TEST(Wide, ConvertsBothWaysExactly) {
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    // Each case must convert both ways to exactly its other side. The last case keeps an embedded
    // NUL, so lengths come from the strings and not from a terminator.
    const Case cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"caf\xC3\xA9", {L'c', L'a', L'f', 0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_wide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(from_wide(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Wide, UnpairedSurrogatesBecomeReplacementCharacters) {
    // A high surrogate with no low one after it, or a low one with no high one before it, becomes
    // one replacement character while the rest is kept.
    EXPECT_EQ(from_wide(std::wstring{0xD834, L'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(from_wide(std::wstring{L'x', 0xDD1E}), "x\xEF\xBF\xBD");
}

TEST(Wide, ExactFormRefusesUnpairedSurrogates) {
    EXPECT_EQ(from_wide_exact(std::wstring{L'a', 0xD834, 0xDD1E}), "a\xF0\x9D\x84\x9E");
    EXPECT_EQ(from_wide_exact(L""), "");
    // Instead of replacing an unpaired surrogate, from_wide_exact gives nullopt.
    EXPECT_EQ(from_wide_exact(std::wstring{L'a', 0xD834}), std::nullopt);
    EXPECT_EQ(from_wide_exact(std::wstring{0xDD1E, L'a'}), std::nullopt);
}

TEST(Wide, IllFormedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(to_wide("a\xFF"
                      "b"),
              (std::wstring{L'a', 0xFFFD, L'b'}));
}

TEST(Wide, SystemMessagesEndWithoutALineBreak) {
    const std::string denied = system_message(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(denied.empty());
    EXPECT_NE(denied.back(), '\n');
    EXPECT_NE(denied.back(), '\r');
    // The text must not already carry an "error N" form.
    EXPECT_EQ(denied.find("error "), std::string::npos) << denied;
    // A code the system has no text for still says which one it was.
    EXPECT_EQ(system_message(0x2000FFFFul), "error 536936447");
}

TEST(Wide, TakesAndFreesStringsFromCom) {
    // A null pointer gives an empty string.
    EXPECT_EQ(take_co_string(nullptr), "");
    const wchar_t text[] = L"caf\u00E9";
    // The buffer comes from CoTaskMemAlloc, so take_co_string takes ownership of it and frees it
    // after converting.
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(sizeof text));
    ASSERT_NE(copy, nullptr);
    std::wmemcpy(copy, text, std::size(text));
    EXPECT_EQ(take_co_string(copy), "caf\xC3\xA9");
}

}  // namespace
}  // namespace tandrel::platform
