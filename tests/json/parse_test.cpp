/*
 * Tests json::parse against exact error messages, each ending in a line and a byte column. It also
 * checks the results: number kinds, escapes, duplicate keys, white space, and round trips through
 * to_string in both layouts. The later tests sweep special bytes, faults and blank runs across
 * offsets past 32 bytes. A scanner that reads several bytes per step must still find every byte
 * and place every fault at its byte column.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::json {
namespace {

// A text that must fail to parse, paired with its exact error message.
struct Fault {
    std::string text;
    std::string error;
};

// One case per syntax fault, with the place the column counts through.
const Fault kSyntaxFaults[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"  ", "EOF while parsing a value at line 1 column 2"},
    {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
    {"[1,2", "EOF while parsing a list at line 1 column 4"},
    {"[\n", "EOF while parsing a list at line 2 column 0"},
    {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
    {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
    {"{ ", "EOF while parsing an object at line 1 column 2"},
    {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
    {"{\"a\":1 ,\n", "EOF while parsing a value at line 2 column 0"},
    {"[1,", "EOF while parsing a value at line 1 column 3"},
    {"\"abc", "EOF while parsing a string at line 1 column 4"},
    {"[x]", "expected value at line 1 column 2"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"[tru]", "expected ident at line 1 column 5"},
    {"nulx", "expected ident at line 1 column 4"},
    {"{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {"{\"a\":1,}", "trailing comma at line 1 column 8"},
    {"[1, ]", "trailing comma at line 1 column 5"},
    {"1 2", "trailing characters at line 1 column 3"},
    {"01", "invalid number at line 1 column 2"},
    {"1.e5", "invalid number at line 1 column 3"},
    {"-x", "invalid number at line 1 column 2"},
    {"1e+x", "invalid number at line 1 column 4"},
    {"[1.]", "invalid number at line 1 column 4"},
    {"-", "EOF while parsing a value at line 1 column 1"},
    {"1e400", "number out of range at line 1 column 5"},
    {"\"\\x\"", "invalid escape at line 1 column 3"},
    {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
    {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
    {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
    {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
    {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
    {"\"a\x01\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
    // Columns count bytes, and a carriage return is just a byte of its line.
    {"[\"\xc3\xa9\" x]", "expected `,` or `]` at line 1 column 7"},
    {"{\n  \"a\": x\n}", "expected value at line 2 column 8"},
    {"{\r\n  \"a\": x\r\n}", "expected value at line 2 column 8"},
    {"{\r\n\"a\":1\r\n,}", "trailing comma at line 3 column 2"},
};

// Every case must fail with exactly its message, position included.
TEST(Parse, EverySyntaxFaultWithItsPosition) {
    for (const Fault& f : kSyntaxFaults) {
        auto v = parse(f.text);
        ASSERT_FALSE(v.ok()) << f.text;
        EXPECT_EQ(v.error(), f.error) << f.text;
    }
}

// 127 nested arrays parse. The 128th opening bracket is at column 128, and parsing fails there.
TEST(Parse, RecursionLimitFailsAtThe128thLevel) {
    std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse(deep).ok());
    auto v = parse(std::string(128, '[') + std::string(128, ']'));
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 128");
    // Each level of {"a": is five bytes, so the 128th brace starts at byte 127 * 5 + 1 = 636,
    // which equals 128 * 5 - 4.
    std::string objects;
    for (int i = 0; i < 128; ++i)
        objects += "{\"a\":";
    v = parse(objects);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(),
              "recursion limit exceeded at line 1 column " + std::to_string(128 * 5 - 4));
}

// Integers that fit stay exact: non-negative ones as U64, negative ones as I64. One past either
// range, minus zero, a fraction or an exponent gives F64.
TEST(Parse, NumbersKeepTheirKind) {
    using K = Number::Kind;
    const struct {
        const char* text;
        K kind;
    } cases[] = {
        {"0", K::U64},
        {"18446744073709551615", K::U64},
        {"18446744073709551616", K::F64},
        {"-1", K::I64},
        {"-9223372036854775808", K::I64},
        {"-9223372036854775809", K::F64},
        {"-0", K::F64},
        {"1.0", K::F64},
        {"1e3", K::F64},
        {"1E+2", K::F64},
        {"0.5e-3", K::F64},
    };
    for (const auto& c : cases) {
        auto v = parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        EXPECT_EQ(v->as_number().kind, c.kind) << c.text;
    }
    EXPECT_EQ(parse("18446744073709551615")->as_number().u, 18446744073709551615u);
    EXPECT_EQ(parse("-9223372036854775808")->as_number().i,
              std::numeric_limits<std::int64_t>::min());
    // -0 keeps its sign bit as an F64.
    EXPECT_TRUE(std::signbit(parse("-0")->as_number().f));
    EXPECT_EQ(parse("1E+2")->as_number().f, 100.0);
    EXPECT_EQ(parse("1e-400")->as_number().f, 0.0);  // underflow is zero, not an error
    EXPECT_EQ(parse("0.1")->as_number().f, 0.1);     // correctly rounded
}

TEST(Parse, StringEscapesDecode) {
    auto v = parse(R"("\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00\u0000")");
    ASSERT_TRUE(v.ok()) << v.error();
    const char want[] = "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80";
    EXPECT_EQ(v->as_string(), std::string(want, sizeof want));  // the escaped NUL included
}

TEST(Parse, LaterDuplicateKeyWinsAndKeysAreSorted) {
    // Key k appears twice, and its second value, 2, is kept.
    auto v = parse(R"({"k":1,"b":[true,null],"k":2})");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->find("k")->as_number().u, 2u);
    // Written keys come out sorted, b before k, not in input order.
    EXPECT_EQ(to_string(*v), R"({"b":[true,null],"k":2})");
}

TEST(Parse, WhiteSpaceAroundTheDocumentOnly) {
    // Space, tab, CR and LF are accepted before and after the document and around tokens.
    EXPECT_TRUE(parse(" \t\r\n{ \"a\" : [ 1 , 2 ] }\n\n ").ok());
    EXPECT_FALSE(parse("{}\f").ok());  // form feed is no white space
}

TEST(Parse, WrittenTextReadsBackEqual) {
    const char* text =
        R"({"a":[1,-2,1.5,-0.0,1e20,"x\u0001y",{"n":null}],"b":{"c":true,"d":18446744073709551615}})";
    auto v = parse(text);
    ASSERT_TRUE(v.ok());
    for (Layout l : {Layout::Compact, Layout::Indented}) {
        auto back = parse(to_string(*v, l));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, *v);
    }
    EXPECT_EQ(to_string(*v), text);
}

}  // namespace
}  // namespace tandrel::json

namespace tandrel::json {
namespace {

// n copies of piece, joined.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// Strings are scanned in blocks; every special byte must be found at every offset of a block,
// with the block ending anywhere before or after the string's end.
TEST(Parse, StringsDecodeWithSpecialBytesAtEveryOffset) {
    const struct {
        std::string written;
        std::string decoded;
    } pieces[] = {
        {"\\n", "\n"},
        {"\\\"", "\""},
        {"\\u00e9", "\xc3\xa9"},
        {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xe2\x9c\x93", "\xe2\x9c\x93"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xe6\x97\xa5\xe6\x9c\xac\\t", "\xe6\x97\xa5\xe6\x9c\xac\t"},
        {"\x7f", "\x7f"},
    };
    // Each piece sits after 0 to 33 filler bytes and before 0 to 17, so its bytes land at every
    // offset and the closing quote at every distance from it.
    for (const auto& p : pieces) {
        for (std::size_t before = 0; before <= 33; ++before) {
            for (std::size_t after = 0; after <= 17; ++after) {
                const std::string text =
                    "\"" + std::string(before, 'a') + p.written + std::string(after, 'b') + "\"";
                auto v = parse(text);
                ASSERT_TRUE(v.ok()) << text << ": " << v.error();
                EXPECT_EQ(v->as_string(),
                          std::string(before, 'a') + p.decoded + std::string(after, 'b'))
                    << text;
            }
        }
    }
}

TEST(Parse, StringFaultsArePositionedAtEveryOffset) {
    const std::string control = "control character (\\u0000-\\u001F) found while parsing a string";
    for (std::size_t before = 0; before <= 33; ++before) {
        const std::string lead = "\"" + std::string(before, 'a');
        // The opening quote is column 1 and the fillers fill columns 2 to before+1, so the faulty
        // byte is at before+2; for example, before = 3 puts it at column 5.
        const std::string col = std::to_string(before + 2);  // through the faulty byte
        // A truncated multi-byte sequence at end of input is reported at its first byte, a bad
        // escape at the letter after the backslash, and end of input at the last filler.
        const struct {
            std::string text;
            std::string error;
        } cases[] = {
            {lead + "\x01" + "bbbbbbbbbbbbbbbbbb\"", control + " at line 1 column " + col},
            {lead + "\x1f\"", control + " at line 1 column " + col},
            {lead + "\x80" + "bbbbbbbbbbbbbbbb\"",
             "invalid unicode code point at line 1 column " + col},
            {lead + "\xc3\x28\"", "invalid unicode code point at line 1 column " + col},
            {lead + "\xe2\x9c", "invalid unicode code point at line 1 column " + col},
            {lead + "\\q\"", "invalid escape at line 1 column " + std::to_string(before + 3)},
            {lead, "EOF while parsing a string at line 1 column " + std::to_string(before + 1)},
        };
        for (const auto& c : cases) {
            auto v = parse(c.text);
            ASSERT_FALSE(v.ok()) << c.text;
            EXPECT_EQ(v.error(), c.error) << c.text;
        }
    }
}

// Columns count bytes, however long the run of multi-byte characters before the fault.
TEST(Parse, FaultsAfterLongNonAsciiRunsCountBytes) {
    // Runs of 1 to 100 characters, around 8 and 16, for two-, three- and four-byte sequences.
    for (std::size_t n : {1u, 7u, 8u, 15u, 16u, 17u, 100u}) {
        for (std::string_view ch : {"\xc3\xa9", "\xe2\x9c\x93", "\xf0\x9f\x98\x80"}) {
            const std::string run = repeat(ch, n);
            const std::size_t bytes = run.size();
            // Two bytes come before the run, and quote, space and x come after it, so x is at
            // column bytes + 5; one two-byte character gives 7.
            auto v = parse("[\"" + run + "\" x]");
            ASSERT_FALSE(v.ok());
            EXPECT_EQ(v.error(),
                      "expected `,` or `]` at line 1 column " + std::to_string(bytes + 5));
            // The second line starts with the quote, so the control byte is at bytes + 2.
            v = parse("[1,\n\"" + run + "\x01\"]");
            ASSERT_FALSE(v.ok());
            EXPECT_EQ(v.error(),
                      "control character (\\u0000-\\u001F) found while parsing a string "
                      "at line 2 column " +
                          std::to_string(bytes + 2));
            v = parse("{\"" + run + "\":\"" + run + "\\u12\"}");
            ASSERT_FALSE(v.ok());
            EXPECT_EQ(v.error(),
                      "invalid escape at line 1 column " + std::to_string(2 * bytes + 10));
        }
    }
}

// Runs of every blank in every mix, around every token, longer and shorter than a 16-byte step.
TEST(Parse, BlankRunsOfEveryMixAndLength) {
    const std::string blanks = " \t\r\n";
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string run;
        for (std::size_t k = 0; k < length; ++k)
            run += blanks[(k * 7 + length) % 4];
        const std::size_t lines =
            static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n'));
        // With no line end, rfind returns npos and npos + 1 wraps to 0, so tail is the whole run.
        const std::size_t tail =
            run.size() - (run.rfind('\n') + 1);  // bytes after the last line end
        // The run surrounds every token, including the start and the end of the document.
        const std::string text = run + "{" + run + "\"a\"" + run + ":" + run + "[" + run + "1" +
                                 run + "," + run + "true" + run + "]" + run + "}" + run;
        auto v = parse(text);
        ASSERT_TRUE(v.ok()) << length << ": " << v.error();
        EXPECT_EQ(to_string(*v), R"({"a":[1,true]})");
        // A fault right after a run: the line counts its line ends, the column the bytes after
        // the last of them.
        v = parse("[1," + run + "x]");
        ASSERT_FALSE(v.ok());
        const std::size_t column = lines == 0 ? 3 + run.size() + 1 : tail + 1;
        EXPECT_EQ(v.error(), "expected value at line " + std::to_string(lines + 1) + " column " +
                                 std::to_string(column))
            << length;
        v = parse("[1" + run);
        ASSERT_FALSE(v.ok());
        // At end of input the column is the last byte consumed, which is the end of the run.
        EXPECT_EQ(v.error(), "EOF while parsing a list at line " + std::to_string(lines + 1) +
                                 " column " + std::to_string(lines == 0 ? 2 + run.size() : tail))
            << length;
    }
}

TEST(Parse, IndentationOfAnyWidth) {
    for (std::size_t width = 0; width <= 40; ++width) {
        const std::string pad(width, ' ');
        auto v = parse("[\n" + pad + "1,\n" + pad + "\t\"a\"\n" + pad + "]\n" + pad);
        ASSERT_TRUE(v.ok()) << width << ": " << v.error();
        EXPECT_EQ(v->as_array().size(), 2u);
        v = parse("[\n" + pad + "1,\n" + pad + "x]");
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error(), "expected value at line 3 column " + std::to_string(width + 1));
        v = parse("[\n" + pad);
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error(), "EOF while parsing a list at line 2 column " + std::to_string(width));
    }
}

}  // namespace
}  // namespace tandrel::json
