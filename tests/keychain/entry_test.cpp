// Opening an entry: the store's attribute limits and the UTF-16 count behind the password limit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/utf8.h"
#include "keychain/support.h"
#include "platform/credential_store.h"

namespace tandrel::platform {
namespace {

using keychain::testing::repeat;

TEST(Utf16Units, CountsCodeUnitsOfValidText) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {std::string("a\0b", 3), 3},
        {"\xC3\xA9", 1},          // é: two bytes, one unit
        {"\xE2\x82\xAC", 1},      // €: three bytes, one unit
        {"\xEF\xBF\xBF", 1},      // U+FFFF, last of the BMP
        {"\xF0\x9F\x98\x80", 2},  // 😀: a surrogate pair
        {"\xF4\x8F\xBF\xBF", 2},  // U+10FFFF
        {"a\xF0\x9F\x98\x80z", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf16_units(c.text), c.units) << c.text;
}

TEST(Utf16Units, RejectsMalformedUtf8) {
    const std::string cases[] = {
        "\x80",              // continuation without lead
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\xAF",      // overlong '/'
        "\xED\xA0\x80",      // a UTF-16 surrogate written as UTF-8
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xE2\x82",          // cut short at the end
        "\xE2(\xAC",         // bad continuation
        "\xFF",
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf16_units(c), std::nullopt) << c;
}

TEST(OpenEntry, NamesTheTargetAccountDotService) {
    auto entry = open_entry("Tandrel", "openai");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->target(), "openai.Tandrel");
    EXPECT_EQ(entry->account(), "openai");
    EXPECT_NE(entry->comment().find("'Tandrel'"), std::string::npos);
    EXPECT_NE(entry->comment().find("'openai'"), std::string::npos);
}

// The comment holds the account, so it bounds the account below the user limit; the user
// limit still wins for an account over 513 bytes.
TEST(OpenEntry, TestsUserLimitFirstThenComment) {
    const std::size_t overhead = open_entry("Tandrel", "")->comment().size();
    const std::size_t longest = kCommentLimit - overhead;
    const std::string user_text = "Attribute 'user' is longer than platform limit of 513 chars";
    const std::string comment_text =
        "Attribute 'comment' is longer than platform limit of 256 chars";
    struct Case {
        std::string account;
        std::string error;  // empty: opens
    };
    const Case cases[] = {
        {"", ""},
        {std::string(longest, 'a'), ""},
        {std::string(longest + 1, 'a'), comment_text},
        {std::string(513, 'a'), comment_text},
        {std::string(514, 'a'), user_text},
        {std::string(5000, 'a'), user_text},
        {repeat("\xC3\xA9", 257), user_text},  // 257 characters, 514 bytes: bytes count
    };
    for (const auto& c : cases) {
        auto entry = open_entry("Tandrel", c.account);
        if (c.error.empty()) {
            EXPECT_TRUE(entry) << c.account.size() << ": " << entry.error();
        } else {
            ASSERT_FALSE(entry) << c.account.size();
            EXPECT_EQ(entry.error(), c.error);
        }
    }
}

// The store keys entries by NUL-terminated UTF-8 text: "a\0b" would silently become "a".
TEST(OpenEntry, RefusesAccountsTheStoreCannotKeepApart) {
    auto nul = open_entry("Tandrel", std::string("open\0ai", 7));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), "Attribute user is invalid: contains a NUL character");
    auto bad = open_entry("Tandrel",
                          "open\xFF"
                          "ai");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Attribute user is invalid: not valid UTF-8");
}

TEST(OpenEntry, KeepsAccountExactlyAsGiven) {
    for (const std::string account : {" OpenAI ", "open ai", "\xF0\x9F\x94\x91", "a.b"}) {
        auto entry = open_entry("Tandrel", account);
        ASSERT_TRUE(entry) << account;
        EXPECT_EQ(entry->account(), account);
        EXPECT_EQ(entry->target(), account + ".Tandrel");
    }
}

}  // namespace
}  // namespace tandrel::platform
