#include "actions/lowercase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "actions/sendkeys.h"

namespace tandrel::actions {
namespace {

TEST(UnicodeLowercase, MapsEveryKindOfUpperCaseLetter) {
    const std::pair<std::string, std::string> cases[] = {
        {"\u1E9E", "\u00DF"},              // capital sharp s
        {"\u0178", "\u00FF"},              // Y with diaeresis, far from its lower case
        {"\u01C5", "\u01C6"},              // title-case digraph
        {"\u2126", "\u03C9"},              // ohm sign
        {"\u03F4", "\u03B8"},              // capital theta symbol
        {"\u0100\u0102", "\u0101\u0103"},  // every other code point in a run
        {"\u0101\u0131", "\u0101\u0131"},  // already lower case, dotless i included
        {"\u13A0", "\uAB70"},              // Cherokee
        {"\u2C2F", "\u2C5F"},              // Glagolitic, added in Unicode 14
        {"\U0001E900", "\U0001E922"},      // Adlam
        {"\u0130", "i\u0307"},             // the one lower case of two characters
        {"1+\u20AC!", "1+\u20AC!"},        // no case at all
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(unicode_lowercase(in), out) << in;
}

TEST(UnicodeLowercase, CapitalSigmaEndingAWordTakesTheFinalForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"\u0391\u03A3", "\u03B1\u03C2"},
        {"\u0391\u03A3 \u0391", "\u03B1\u03C2 \u03B1"},
        {"\u03A3", "\u03C3"},  // no cased letter before it
        {"\u0391\u03A3\u0391", "\u03B1\u03C3\u03B1"},
        // Case-ignorable characters are looked through on both sides.
        {"\u0391\u03A3\u00B7\u0391", "\u03B1\u03C3\u00B7\u03B1"},  // middle dot
        {"\u0391\u03A3\u200D\u0391", "\u03B1\u03C3\u200D\u03B1"},  // zero-width joiner
        {"\u0391\u03A3\u05F4\u0391", "\u03B1\u03C3\u05F4\u03B1"},  // Hebrew gershayim
        {"\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},
        {"\u0391\u03A3\u0301", "\u03B1\u03C2\u0301"},  // combining accent after it
        {"\u0391:\u03A3", "\u03B1:\u03C2"},
        {"\u0391\u0301\u00B7\u03A3", "\u03B1\u0301\u00B7\u03C2"},
        // A modifier letter is both cased and case-ignorable: it is looked through.
        {"\u02B0\u03A3", "\u02B0\u03C3"},
        {"\u0391\u03A3\u02B0", "\u03B1\u03C2\u02B0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(unicode_lowercase(in), out) << in;
}

TEST(UnicodeLowercase, InvalidBytesPassThroughAndEndNoWord) {
    EXPECT_EQ(unicode_lowercase("A\xFF"
                                "B"),
              "a\xFF"
              "b");
    EXPECT_EQ(unicode_lowercase("\xFF\u03A3"), "\xFF\u03C3");
}

// Every byte of an ill-formed sequence is kept, not only its first: window classes and titles
// from X11 can hold such bytes, and a name must still match itself.
TEST(UnicodeLowercase, IncompleteSequencesKeepAllTheirBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xE2\x82", "\xE2\x82"},                          // euro sign cut after two bytes
        {"\xF0\x9F\x98", "\xF0\x9F\x98"},                  // four-byte sequence cut after three
        {"X\xE2\x82Y", "x\xE2\x82y"},                      // cut, then more text
        {"\xE2\x82\xE2\x82\xAC", "\xE2\x82\xE2\x82\xAC"},  // cut, then a whole one
        {"\xED\xA0\x80", "\xED\xA0\x80"},                  // a surrogate: each byte on its own
        {"\xC0\xC1\xF5\x80", "\xC0\xC1\xF5\x80"},          // bytes that never start a sequence
        {"\u0391\xE2\x82\u03A3", "\u03B1\xE2\x82\u03C3"},  // no cased letter right before
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(unicode_lowercase(in), out) << ::testing::PrintToString(in);
}

TEST(UnicodeLowercase, ReachesTheSendKeysKey) {
    auto keys = combo_to_sendkeys("Ctrl+\u0391\u03A3\u00B7\u0391");
    ASSERT_TRUE(keys.ok()) << keys.error();
    EXPECT_EQ(*keys, "^\u03B1\u03C3\u00B7\u03B1");
}

}  // namespace
}  // namespace tandrel::actions
