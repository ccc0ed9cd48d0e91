/*
 * Checks the writer's text: compact and indented layouts, escaping, replacement of invalid UTF-8
 * and non-finite numbers, sorted keys, and the shortest round-trip format for doubles. A Writer
 * can hand its text to a Sink in pieces of a given size; Pieces collects those pieces so the
 * joined text can be compared with to_string's output. describe's wording, as used in read errors,
 * is fixed for each kind of value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::json {
namespace {

Value sample() {
    Object c;
    c["d"] = nullptr;
    Object o;
    o["c"] = Value(std::move(c));
    // Keys are inserted as c, a, b, yet both layouts write them as a, b, c.
    o["a"] = Array{};
    o["b"] = Array{Value::u64(1), Value::u64(2)};
    return Value(std::move(o));
}

TEST(Writer, BothLayoutsOfANestedValue) {
    EXPECT_EQ(to_string(sample(), Layout::Compact), R"({"a":[],"b":[1,2],"c":{"d":null}})");
    // Indented layout uses two spaces per level and a blank after each colon; empty containers
    // stay as [] and {} on one line.
    EXPECT_EQ(
        to_string(sample(), Layout::Indented),
        "{\n  \"a\": [],\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": {\n    \"d\": null\n  }\n}");
}

TEST(Writer, ScalarsAtTopLevelAndEmptyContainers) {
    EXPECT_EQ(to_string(Value(), Layout::Indented), "null");
    EXPECT_EQ(to_string(Value(Object{}), Layout::Indented), "{}");
    EXPECT_EQ(to_string(Value(Array{Value(Array{}), Value(Object{})}), Layout::Indented),
              "[\n  [],\n  {}\n]");
    EXPECT_EQ(to_string(Value::i64(std::numeric_limits<std::int64_t>::min())),
              "-9223372036854775808");
    EXPECT_EQ(to_string(Value::u64(std::numeric_limits<std::uint64_t>::max())),
              "18446744073709551615");
}

TEST(Writer, EscapesExactlyTheListedCharacters) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
        {"/ \x7f \xc3\xa9 \xf0\x9f\x98\x80", "\"/ \x7f \xc3\xa9 \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_string(Value(c.in)), c.out) << c.out;
}

TEST(Writer, OutputIsAlwaysJsonThatReadsBack) {
    // Bytes that are not UTF-8 become U+FFFD; a non-finite number becomes null.
    const std::string bad = "a\xff b\xc3 c\xed\xa0\x80 \xe2\x9c\x93";
    EXPECT_EQ(to_string(Value(bad)),
              "\"a\xef\xbf\xbd b\xef\xbf\xbd c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xe2\x9c\x93\"");
    // A bad byte after 20 ASCII bytes is replaced as well.
    EXPECT_EQ(to_string(Value(std::string(20, 'x') + "\x80")),
              "\"" + std::string(20, 'x') + "\xef\xbf\xbd\"");
    Array nums{Value::f64(std::nan("")), Value::f64(-std::numeric_limits<double>::infinity())};
    EXPECT_EQ(to_string(Value(std::move(nums))), "[null,null]");
    // Replaced output must parse again.
    EXPECT_TRUE(parse(to_string(Value(bad))).ok());
}

TEST(Writer, KeysAreEscapedAndSorted) {
    Object o;
    o["b\n"] = true;
    o["B"] = false;
    o["a"] = Value::i64(-1);
    // Keys sort by their raw bytes, so "B" comes before "a", and keys are escaped like string
    // values.
    EXPECT_EQ(to_string(Value(std::move(o))), R"({"B":false,"a":-1,"b\n":true})");
}

// Collects what a writer hands over, piece by piece.
class Pieces : public Sink {
public:
    // Each call appends one piece and counts it, so a test can see how many pieces were handed
    // over.
    void put(std::string_view bytes) override {
        text += bytes;
        ++count;
    }
    std::string text;
    int count = 0;
};

// Handed over in pieces, at any size of piece, the text is the one written whole: the cuts fall
// inside keys, escapes, numbers and indentation alike.
TEST(Writer, TextHandedOverInPiecesIsTheWholeText) {
    Array items;
    for (int i = 0; i < 40; ++i) {
        Object o;
        o["k\t" + std::to_string(i)] = Value("caf\xc3\xa9 \"\x01\" " + std::string(i, 'x'));
        o["n"] = Value::i64(-1234567890123LL * i);
        o["nested"] = Array{Value(Object{}), Value(Array{}), Value(Array{Value::f64(1.5)})};
        items.push_back(Value(std::move(o)));
    }
    items.push_back(Value(std::string(5000, 'y')));  // longer than any piece
    const Value doc(std::move(items));
    for (Layout layout : {Layout::Compact, Layout::Indented}) {
        const std::string whole = to_string(doc, layout);
        // Piece sizes range from one byte to far more than the whole document, so cuts fall at
        // every kind of boundary.
        for (std::size_t chunk : {1u, 7u, 64u, 4096u, 1u << 20}) {
            Pieces sink;
            Writer w(layout, sink, chunk);
            w.value(doc);
            w.flush();
            EXPECT_TRUE(sink.text == whole) << "piece size " << chunk;
            if (chunk <= 64) {
                // With pieces of 64 bytes or less, a document of 41 items must take more than 40
                // calls.
                EXPECT_GT(sink.count, 40) << "piece size " << chunk;
            }
            // After flush, nothing is left buffered in the writer.
            EXPECT_EQ(w.text(), "");
        }
    }
}

TEST(FormatDouble, ShortestRoundTripInEachBand) {
    const struct {
        double d;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {1.5, "1.5"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1e20, "1e20"},
        {12.34, "12.34"},
        {1.234e33, "1.234e33"},
        {0.001234, "0.001234"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456789012345680.0, "1.2345678901234568e17"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_double(c.d), c.text);
        auto back = parse(c.text);
        ASSERT_TRUE(back.ok()) << c.text;
        // Parsing the text must give back exactly the same double, sign of zero included.
        EXPECT_EQ(back->as_number().f, c.d) << c.text;
    }
}

TEST(Describe, EveryKindOfValue) {
    // These texts are the ones read errors embed after "invalid type:".
    const struct {
        Value v;
        const char* text;
    } cases[] = {
        {Value(), "null"},
        {Value(true), "boolean `true`"},
        {Value(false), "boolean `false`"},
        {Value::i64(-5), "integer `-5`"},
        {Value::u64(18446744073709551615u), "integer `18446744073709551615`"},
        {Value::f64(1.5), "floating point `1.5`"},
        {Value::f64(-0.0), "floating point `-0.0`"},
        {Value::f64(1e20), "floating point `1e20`"},
        {Value("a\"b\\c\td\ne\rf"), R"(string "a\"b\\c\td\ne\rf")"},
        {Value(Array{}), "sequence"},
        {Value(Object{}), "map"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.v), c.text);
}

}  // namespace
}  // namespace tandrel::json
