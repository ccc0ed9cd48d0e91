/*
 * Tests the text helpers for paths and OS errors. utf8_lossy swaps each maximal ill-formed part of
 * a byte string for one replacement character, and valid_utf8 must agree with it. path_text
 * applies the same replacement to a filesystem path, and os_error_text joins the system message
 * with its error number.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace tandrel::platform {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalIllFormedPartOnce) {
    // R is the encoded replacement character that each ill-formed part turns into.
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain/ascii", "plain/ascii"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + R + "b"},
        {"\xC3", R},      // truncated two-byte sequence
        {"\xE2\x82", R},  // truncated three-byte: one replacement
        {"\xE2\x82"
         "A",
         R + "A"},
        {"\xED\xA0\x80", R + R + R},          // an encoded surrogate is no prefix
        {"\xC0\xAF", R + R},                  // overlong
        {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
        {"\x80\x80", R + R},                  // stray continuations
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
        // A string is valid exactly when the lossy pass leaves it unchanged, so this one table
        // also checks valid_utf8.
        EXPECT_EQ(valid_utf8(c.in), c.in == c.out) << c.in;
    }
}

// Only the byte that is not UTF-8 changes; the rest of the path passes through as it is.
TEST(PathText, NonUtf8PathBytesBecomeReplacementCharacters) {
    EXPECT_EQ(path_text(std::filesystem::path("/tmp/x\xFFy/shortcuts.json")),
              "/tmp/x\xEF\xBF\xBDy/shortcuts.json");
}

// The message is the system's text for the number, followed by the number in parentheses.
TEST(OsErrorText, IsTheSystemMessageAndTheCode) {
    EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(21), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace tandrel::platform
