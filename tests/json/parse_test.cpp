#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::json {
namespace {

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

TEST(Parse, EverySyntaxFaultWithItsPosition) {
    for (const Fault& f : kSyntaxFaults) {
        auto v = parse(f.text);
        ASSERT_FALSE(v.ok()) << f.text;
        EXPECT_EQ(v.error(), f.error) << f.text;
    }
}

TEST(Parse, RecursionLimitFailsAtThe128thLevel) {
    std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse(deep).ok());
    auto v = parse(std::string(128, '[') + std::string(128, ']'));
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i)
        objects += "{\"a\":";
    v = parse(objects);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(),
              "recursion limit exceeded at line 1 column " + std::to_string(128 * 5 - 4));
}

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
    auto v = parse(R"({"k":1,"b":[true,null],"k":2})");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->find("k")->as_number().u, 2u);
    EXPECT_EQ(to_string(*v), R"({"b":[true,null],"k":2})");
}

TEST(Parse, WhiteSpaceAroundTheDocumentOnly) {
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
