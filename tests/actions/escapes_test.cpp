#include "actions/escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace tandrel::actions {
namespace {

TEST(EscapePsQuotes, DoublesTheFiveSingleQuoteCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"don't", "don''t"},
        {"don\u2019t", "don\u2019\u2019t"},
        {"\u2018a\u2019", "\u2018\u2018a\u2019\u2019"},
        {"\u201Aa\u201B", "\u201A\u201Aa\u201B\u201B"},
        {"''", "''''"},
        {"\u201C\"\u201D`$()", "\u201C\"\u201D`$()"},  // double quotes and the rest unchanged
        {"\u2017\u201C", "\u2017\u201C"},              // neighbours of the range unchanged
        {"", ""},
        {"\xE2\x80", "\xE2\x80"},  // a cut-off sequence is not a quote
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(escape_ps_quotes(in), out) << in;
}

TEST(PercentEncodeClipboard, KeepsUnreservedBytesAndEncodesTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"line\n", "line%0A"},
        {"a\r\nb", "a%0D%0Ab"},
        {"é", "%C3%A9"},
        {"😀", "%F0%9F%98%80"},
        {"%+&=/?#'", "%25%2B%26%3D%2F%3F%23%27"},
        {std::string("\0\xFF", 2), "%00%FF"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(percent_encode_clipboard(in), out) << in;
}

TEST(PercentEncodeClipboard, HandsBackTextThatNeedsNoEncodingWithoutACopy) {
    std::string text(200, 'x');  // past the small-string buffer, so a move keeps the block
    const char* block = text.data();
    std::string out = percent_encode_clipboard(std::move(text));
    EXPECT_EQ(out.data(), block);
    EXPECT_EQ(out, std::string(200, 'x'));
}

}  // namespace
}  // namespace tandrel::actions
