/*
 * Tests reading records from JSON text and from already parsed values, and writing them back as
 * text. Item and Box each describe their members with a table of Field entries, which a RecordDesc
 * built once in json_record() holds; read_text, read_value and write_text are all checked through
 * those descriptions. both_forms_error reads one text both ways and requires the two errors to
 * match, apart from the position suffix that only the text form adds. The cases fix the exact
 * error wording and positions for integer bounds, escapes, the array form, nesting, repeated keys
 * and skipped keys.
 */
#include <gtest/gtest.h>

#include <charconv>

#include "json/parse.h"
#include "json/record.h"

namespace tandrel::json {
namespace {

// A record with one member of each kind, array form included.
struct Item {
    std::string name;
    std::optional<std::string> note;
    // Non-zero so the tests can tell a kept default from a zeroed member: MemberTypesAndDefaults
    // reads a text without "count" and expects 7.
    std::int64_t count = 7;
    std::uint64_t size = 0;
    bool on = false;
    Value extra;
    bool operator==(const Item&) const = default;
    static const RecordDesc<Item>& json_record();
};

// The table's order is the order of the array form and of written output: ["a", "n", 3] fills
// name, note and count, and write_text emits name, note, count, size, on, extra. Only name is
// required; a missing name fails the whole record.
const Field<Item> kItem[] = {
    required<&Item::name>("name"),    defaulted<&Item::note>("note"),
    defaulted<&Item::count>("count"), defaulted<&Item::size>("size"),
    defaulted<&Item::on>("on"),       defaulted<&Item::extra>("extra"),
};

const RecordDesc<Item>& Item::json_record() {
    // The third text appears in array-form length errors, as in "invalid length 0, expected struct
    // Item with 6 elements".
    static const RecordDesc<Item> d{"struct Item", kItem, "struct Item with 6 elements"};
    return d;
}

struct Box {
    std::vector<Item> items;
    static const RecordDesc<Box>& json_record();
};

const Field<Box> kBox[] = {defaulted<&Box::items>("items")};

const RecordDesc<Box>& Box::json_record() {
    // There is no third text here, and ArrayFormAndSurplusElements expects "[]" for Box to fail as
    // "invalid type: sequence" rather than as a length error.
    static const RecordDesc<Box> d{"struct Box", kBox};
    return d;
}

std::string without_position(const std::string& text) {
    return text.substr(0, text.rfind(" at line "));
}

// Reads a text in both input forms; the text form's error must carry a position and
// otherwise agree with the value form's.
template <class T>
std::string both_forms_error(const std::string& text) {
    auto t = read_text<T>(text);
    auto parsed = parse(text);
    // A text that does not parse gives "unparsed", which no expected error equals, so the case
    // fails visibly instead of reading a value that does not exist.
    if (!parsed.ok()) return "unparsed";
    auto v = read_value<T>(*parsed);
    // When either form succeeds, both must succeed: "" is returned only then, and a single success
    // returns "forms disagree".
    if (t.ok() || v.ok()) return t.ok() == v.ok() ? "" : "forms disagree";
    EXPECT_EQ(without_position(t.error()), v.error()) << text;
    // The text form's full error, position included, is what the tables below compare against.
    return t.error();
}

TEST(Record, IntegerBoundsInBothForms) {
    const struct {
        std::string member;
        std::string error;  // empty: reads and writes back unchanged
    } cases[] = {
        {R"("count":9223372036854775807)", ""},
        {R"("count":-9223372036854775808)", ""},
        {R"("count":9223372036854775808)",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39"},
        {R"("count":1.0)", "invalid type: floating point `1.0`, expected i64 at line 1 column 23"},
        {R"("count":1e3)",
         "invalid type: floating point `1000.0`, expected i64 at line 1 column 23"},
        {R"("count":-0)", "invalid type: floating point `-0.0`, expected i64 at line 1 column 22"},
        {R"("count":"1")", "invalid type: string \"1\", expected i64 at line 1 column 23"},
        {R"("size":18446744073709551615)", ""},
        {R"("size":-1)", "invalid value: integer `-1`, expected u64 at line 1 column 21"},
        {R"("size":18446744073709551616)",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 39"},
        {R"("size":null)", "invalid type: null, expected u64 at line 1 column 23"},
        {R"("size":[1])", "invalid type: sequence, expected u64 at line 1 column 19"},
    };
    for (const auto& c : cases) {
        // Putting the member after the required name means only the member under test can fail.
        // Columns point at the value's last character: `{"name":"a","count":` is 20 characters, so
        // a 19-digit number ends at column 39.
        std::string text = R"({"name":"a",)" + c.member + "}";
        EXPECT_EQ(both_forms_error<Item>(text), c.error) << text;
        // Only successful cases continue on to the write-back check.
        if (!c.error.empty()) continue;
        auto item = read_text<Item>(text);
        ASSERT_TRUE(item.ok());
        std::string written = write_text(*item, Layout::Compact);
        // Compact output must contain the member exactly as it was read, for example
        // `"count":-9223372036854775808`, so no bound value is reformatted.
        EXPECT_NE(written.find(c.member), std::string::npos) << written;
    }
}

// Integers of every length up to and past the 64-bit range, followed by every kind of byte that
// can end them (or not): read by value, not digit count.
TEST(Record, IntegersOfEveryLength) {
    // Each prefix of this string up to 20 digits is at most the largest u64; a 21st digit always
    // overflows.
    const std::string digits = "18446744073709551615";  // the largest u64
    // n = 20 is the largest u64 itself and must read; n = 21 appends '7' and must fail.
    for (std::size_t n = 1; n <= 21; ++n) {
        std::string number;
        for (std::size_t k = 0; k < n; ++k)
            number += k < digits.size() ? digits[k] : '7';
        std::uint64_t expected = 0;
        // from_chars reports result_out_of_range for the 21-digit number, so fits is decided apart
        // from the parser under test.
        const bool fits =
            std::from_chars(number.data(), number.data() + number.size(), expected).ec ==
            std::errc();
        const std::string text = R"({"name":"a","size":)" + number + "}";
        auto item = read_text<Item>(text);
        if (fits) {
            ASSERT_TRUE(item.ok()) << text << ": " << item.error();
            EXPECT_EQ(item->size, expected) << text;
        } else {
            ASSERT_FALSE(item.ok()) << text;
            // An integer too large for u64 is reported as a floating point value, not as an
            // out-of-range integer.
            EXPECT_EQ(item.error().rfind("invalid type: floating point `", 0), 0u) << item.error();
        }
        // A fraction or an exponent makes it a double, wherever the digits end.
        for (const char* tail : {".5", "e2", "E+0"}) {
            const std::string t = R"({"name":"a","size":)" + number + tail + "}";
            auto f = read_text<Item>(t);
            ASSERT_FALSE(f.ok()) << t;
            EXPECT_EQ(f.error().rfind("invalid type: floating point `", 0), 0u) << f.error();
            // t.size() - 1 is the column of the tail's last character, just before the closing
            // brace.
            EXPECT_NE(
                f.error().find(", expected u64 at line 1 column " + std::to_string(t.size() - 1)),
                std::string::npos)
                << f.error();
        }
        // Digits that end the text, or run into a byte that is not one.
        auto bare = parse(number);
        ASSERT_TRUE(bare.ok()) << number;
        if (fits) {
            EXPECT_EQ(*bare, Value::u64(expected));
        }
        auto broken = parse("[" + number + "x]");
        ASSERT_FALSE(broken.ok());
        // '[' is column 1 and the digits fill columns 2 through n + 1, so the error points at the
        // 'x' in column n + 2.
        EXPECT_EQ(broken.error(), "expected `,` or `]` at line 1 column " + std::to_string(n + 2));
    }
    // A leading zero, a minus sign without digits, and a point or exponent without digits must all
    // fail, under either error prefix.
    for (const char* wrong : {"01234567890", "-", "-x", "1.", "1e", "123456789.e1"}) {
        auto v = parse(wrong);
        ASSERT_FALSE(v.ok()) << wrong;
        EXPECT_TRUE(v.error().rfind("invalid number", 0) == 0 ||
                    v.error().rfind("EOF while parsing a value", 0) == 0)
            << wrong << ": " << v.error();
    }
}

// An escape anywhere in a member's string: decoded into the member whatever its length.
TEST(Record, EscapedTextsOfEveryLength) {
    for (std::size_t length = 0; length <= 40; ++length) {
        // at runs from 0 through length, so the escapes are also tried at the very start and the
        // very end of the string.
        for (std::size_t at = 0; at <= length; ++at) {
            std::string raw(length, 'x');
            std::string expected = raw;
            raw.insert(at, "\\u00e9\\n");
            expected.insert(at, "\xc3\xa9\n");
            // The same raw text goes into the required string and into the optional one, so both
            // member kinds decode it.
            auto item = read_text<Item>(R"({"name":")" + raw + R"(","note":")" + raw + "\"}");
            ASSERT_TRUE(item.ok()) << raw << ": " << item.error();
            EXPECT_EQ(item->name, expected);
            EXPECT_EQ(item->note, expected);
        }
    }
    // A fault after an escape fails the record; nothing half-decoded comes out.
    auto item = read_text<Item>(R"({"name":"ab\ncd\q"})");
    ASSERT_FALSE(item.ok());
    // Counting from the opening brace, the bad escape's letter q sits in column 17.
    EXPECT_EQ(item.error(), "invalid escape at line 1 column 17");
}

// The last case shows keys are matched exactly: "Name" is skipped as undeclared, and the missing
// name is reported at the closing brace.
TEST(Record, MemberTypesAndDefaults) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"name":"a","on":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 22"},
        {R"({"name":"a","note":5})",
         "invalid type: integer `5`, expected a string at line 1 column 20"},
        {R"({"note":"x"})", "missing field `name` at line 1 column 12"},
        {R"({})", "missing field `name` at line 1 column 2"},
        {R"("a")", "invalid type: string \"a\", expected struct Item at line 1 column 3"},
        {R"({"Name":"a"})", "missing field `name` at line 1 column 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(both_forms_error<Item>(c.text), c.error) << c.text;

    auto item = read_text<Item>(R"({"name":"a","note":null,"extra":{"z":[1,{"y":null}]}})");
    ASSERT_TRUE(item.ok()) << item.error();
    EXPECT_EQ(item->count, 7);  // absent: the record's own default
    EXPECT_FALSE(item->note);
    EXPECT_EQ(to_string(item->extra), R"({"z":[1,{"y":null}]})");
    // Every member is written, defaults included, in table order.
    EXPECT_EQ(
        write_text(*item, Layout::Compact),
        R"({"name":"a","note":null,"count":7,"size":0,"on":false,"extra":{"z":[1,{"y":null}]}})");
}

// Elements fill members in table order; members after the last element keep their defaults, so
// size stays 0.
TEST(Record, ArrayFormAndSurplusElements) {
    auto item = read_text<Item>(R"(["a", "n", 3])");
    ASSERT_TRUE(item.ok()) << item.error();
    EXPECT_EQ(item->note, "n");
    EXPECT_EQ(item->count, 3);
    EXPECT_EQ(item->size, 0u);

    // An empty array fails because name, the first element, is required; column 2 is the closing
    // bracket.
    EXPECT_EQ(both_forms_error<Item>("[]"),
              "invalid length 0, expected struct Item with 6 elements at line 1 column 2");
    // Without an array-form text the array is refused by type, and the position is column 0.
    EXPECT_EQ(both_forms_error<Box>("[]"),
              "invalid type: sequence, expected struct Box at line 1 column 0");

    // Surplus elements: the two forms word it differently.
    const std::string seven = R"(["a",null,1,2,true,{},9])";
    auto t = read_text<Item>(seven);
    ASSERT_FALSE(t.ok());
    // After six elements the text form stops, so the 9 in column 23 counts as trailing characters.
    EXPECT_EQ(t.error(), "trailing characters at line 1 column 23");
    auto v = read_value<Item>(*parse(seven));
    ASSERT_FALSE(v.ok());
    // The value form sees the whole array at once and reports its length instead.
    EXPECT_EQ(v.error(), "invalid length 7, expected fewer elements in array");
    auto comma = read_text<Item>(R"(["a",null,1,2,true,{}, ])");
    ASSERT_FALSE(comma.ok());
    // The comma and the blank after it are accepted; the fault is the ']' in column 24.
    EXPECT_EQ(comma.error(), "trailing comma at line 1 column 24");
}

// Errors inside nested records carry the position where the inner fault is found, not the position
// of the outer member.
TEST(Record, NestedFaultsArePositionedWhereTheyAreFound) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"items":[{"count":1}]})", "missing field `name` at line 1 column 21"},
        {R"({"items":[{"count":1} , {}]})", "missing field `name` at line 1 column 21"},
        {R"({"items":[[]]})",
         "invalid length 0, expected struct Item with 6 elements at line 1 column 12"},
        {"{\"items\":[\n {\"name\":\"a\"},\n {\"name\":1}]}",
         "invalid type: integer `1`, expected a string at line 3 column 10"},
        {R"({"items":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(both_forms_error<Box>(c.text), c.error) << c.text;
}

TEST(Record, TextAndValueFormsDiffer) {
    // Repeated key: only the text form sees it.
    const std::string twice = R"({"name":"a", "name" :"b"})";
    auto t = read_text<Item>(twice);
    ASSERT_FALSE(t.ok());
    // Through the repeated key's closing quote, not past the blank after it.
    EXPECT_EQ(t.error(), "duplicate field `name` at line 1 column 19");
    auto v = read_value<Item>(*parse(twice));
    ASSERT_TRUE(v.ok());
    // The parsed object keeps the later "b", so the value form never sees a repeated key.
    EXPECT_EQ(v->name, "b");

    // Several faults: text reports in document order, value in key order.
    const std::string two = R"({"on":1,"count":"x","name":"a"})";
    // "on" comes first in the text, so the text form reports it first.
    EXPECT_EQ(read_text<Item>(two).error(),
              "invalid type: integer `1`, expected a boolean at line 1 column 7");
    // The value form reports the bad count even though "on" comes earlier in the text, and its
    // error carries no position.
    EXPECT_EQ(read_value<Item>(*parse(two)).error(), "invalid type: string \"x\", expected i64");
}

TEST(Record, UndeclaredKeysAreSkippedWithoutNestingLimit) {
    std::string deep = std::string(5000, '[') + "{\"k\":\"\\u00e9\"}" + std::string(5000, ']');
    auto item = read_text<Item>(R"({"skip":)" + deep + R"(,"name":"a"})");
    ASSERT_TRUE(item.ok()) << item.error();
    EXPECT_EQ(item->name, "a");

    // Skipped values must still be well-formed.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"skip":[1,,2],"name":"a"})", "expected value at line 1 column 12"},
        {R"({"skip":{"a" 1},"name":"a"})", "expected `:` at line 1 column 14"},
        {R"({"skip":[1 2],"name":"a"})", "expected `,` or `]` at line 1 column 12"},
        {R"({"skip":{"a":1,},"name":"a"})", "trailing comma at line 1 column 16"},
        {R"({"skip":"\q","name":"a"})", "invalid escape at line 1 column 11"},
        {R"({"skip":[{"a":[)", "EOF while parsing a list at line 1 column 15"},
        {R"({"skip":tru})", "expected ident at line 1 column 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_text<Item>(c.text).error(), c.error) << c.text;

    // A generic member is read, so the nesting limit applies to it.
    auto limited = read_text<Item>(R"({"name":"a","extra":)" + deep + "}");
    ASSERT_FALSE(limited.ok());
    // Column 147 is past the 20-character prefix plus 127 opening brackets.
    EXPECT_EQ(limited.error(), "recursion limit exceeded at line 1 column 147");
}

}  // namespace
}  // namespace tandrel::json
