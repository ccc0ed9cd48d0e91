/*
 * Checks how the tagged unions Trigger and Action are written to JSON and read back. Every variant
 * is written with `kind` first in both layouts and must read back equal through the text form
 * (read_text) and the value form (parse, then from_json). The read cases cover object and array
 * spellings, foreign members, escaped names, and the exact error text, with line and column, for
 * each bad input. Several tests pin where a position lands: at the end of the tag for an unknown
 * variant, and past the enclosing value for errors found after the object was gathered. Repeated
 * members are tested in the text form only, since the value form accepts them.
 */
#include <gtest/gtest.h>

#include "config/action.h"
#include "config/trigger.h"
#include "forms.h"

namespace tandrel::config {
namespace {

using json::Layout;
using testing::error_in_both_forms;

// Covers every Trigger variant with edge values: an empty combo, and a replacement holding a
// newline, quotes, a tab, a backslash and bytes above 0x7f, so the writer's escaping is exercised.
const Trigger kTriggers[] = {
    {Trigger::Hotkey{"Ctrl+Alt+K"}},
    {Trigger::Hotkey{""}},
    {Trigger::Hotstring{";sig", "Best regards,\n\"Ann\" \xc3\xa9\t\\"}},
};

// Covers every Action variant, with Wait at 0 and at 18446744073709551615, the largest
// std::uint64_t. TypeText carries multi-byte and control bytes that the writer must escape and the
// readers must restore.
const Action kActions[] = {
    {Action::ActivateApp{"Notepad"}},
    {Action::SendKeys{"Ctrl+V"}},
    {Action::TypeText{"h\xc3\xa9llo \xf0\x9f\x98\x80 \x01"}},
    {Action::Wait{0}},
    {Action::Wait{18446744073709551615u}},
    {Action::RunUrl{"https://example.com/?q=%CLIPBOARD%"}},
    {Action::ClipboardCopy{}},
    {Action::ClipboardPaste{}},
};

// Writes the value in each layout, then requires it to read back equal by both paths: read_text on
// the written text, and from_json on the value json::parse builds from that text.
template <class T>
void expect_round_trip(const T& original) {
    for (Layout layout : {Layout::Compact, Layout::Indented}) {
        json::Writer w(layout);
        original.to_json(w);
        const std::string& text = w.text();
        // The text must open with the `kind` member in the exact spacing of each layout, which is
        // what lets the text reader pick the variant straight away instead of gathering the object
        // first.
        EXPECT_EQ(text.find("{\"kind\":") == 0 || text.find("{\n  \"kind\": ") == 0, true) << text;
        auto from_text = json::read_text<T>(text);
        // ASSERT rather than EXPECT, because the next line dereferences the result. A failure
        // returns from this helper only, so the caller's loop goes on to the next value.
        ASSERT_TRUE(from_text.ok()) << from_text.error();
        EXPECT_EQ(*from_text, original) << text;
        // The parse result is dereferenced unchecked because the text was just produced by the
        // writer.
        auto from_value = T::from_json(*json::parse(text));
        ASSERT_TRUE(from_value.ok()) << from_value.error();
        EXPECT_EQ(*from_value, original) << text;
    }
}

TEST(Union, EveryVariantRoundTripsInBothLayoutsAndForms) {
    for (const Trigger& t : kTriggers)
        expect_round_trip(t);
    for (const Action& a : kActions)
        expect_round_trip(a);
}

// Fixes the exact indented text of a mixed list. Nesting adds two spaces per level, `kind` leads
// each object, and a variant without fields writes only its `kind`.
TEST(Union, WrittenWithKindFirst) {
    json::Writer w(Layout::Indented);
    w.begin_array();
    Trigger{Trigger::Hotstring{"a", "b"}}.to_json(w);
    Action{Action::ClipboardCopy{}}.to_json(w);
    Action{Action::Wait{5}}.to_json(w);
    w.end_array();
    EXPECT_EQ(
        w.text(),
        "[\n  {\n    \"kind\": \"hotstring\",\n    \"match\": \"a\",\n    \"replace\": \"b\"\n  "
        "},\n  {\n    \"kind\": \"clipboard_copy\"\n  },\n  {\n    \"kind\": \"wait\",\n"
        "    \"ms\": 5\n  }\n]");
}

// Accepts inputs the writer never produces: `kind` after other members; the array form with the
// tag first and the fields in declared order; and members of other variants or unknown keys such
// as `x`, which are skipped.
TEST(Union, KindAnywhereArrayFormAndForeignMembers) {
    const struct {
        std::string text;
        Trigger want;
    } triggers[] = {
        {R"({"combo":"A","kind":"hotkey"})", {Trigger::Hotkey{"A"}}},
        {R"(["hotkey","A"])", {Trigger::Hotkey{"A"}}},
        {R"({"kind":"hotkey","match":"m","replace":"r","combo":"A","x":[{}]})",
         {Trigger::Hotkey{"A"}}},
        {R"(["hotstring","m","r"])", {Trigger::Hotstring{"m", "r"}}},
    };
    for (const auto& c : triggers) {
        EXPECT_EQ(error_in_both_forms<Trigger>(c.text), "") << c.text;
        // error_in_both_forms only compares the two forms with each other, so this line pins the
        // value itself.
        EXPECT_EQ(*json::read_text<Trigger>(c.text), c.want) << c.text;
    }
    // The array form carries the largest u64 through unchanged, and a foreign `combo` is ignored
    // by a variant that has no fields.
    const struct {
        std::string text;
        Action want;
    } actions[] = {
        {R"(["clipboard_copy"])", {Action::ClipboardCopy{}}},
        {R"({"combo":"x","kind":"clipboard_paste"})", {Action::ClipboardPaste{}}},
        {R"(["wait",18446744073709551615])", {Action::Wait{18446744073709551615u}}},
    };
    for (const auto& c : actions) {
        EXPECT_EQ(error_in_both_forms<Action>(c.text), "") << c.text;
        EXPECT_EQ(*json::read_text<Action>(c.text), c.want) << c.text;
    }
}

// Tag matching is exact and case-sensitive. For scalar tokens the column is the last character of
// the token that failed: in `{"kind":"Hotkey"}` the tag string ends at column 16. In the array
// form, lengths count only the fields after the tag, so `["hotstring","a"]` has 1 where 2 are
// expected. A short array and a long one word their errors differently.
TEST(Union, TriggerFaults) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"null", "invalid type: null, expected internally tagged enum Trigger at line 1 column 4"},
        {R"("hotkey")",
         "invalid type: string \"hotkey\", expected internally tagged enum Trigger at line 1 "
         "column 8"},
        {"{}", "missing field `kind` at line 1 column 2"},
        {"[ ]", "missing field `kind` at line 1 column 3"},
        {R"({"kind":"Hotkey"})",
         "unknown variant `Hotkey`, expected `hotkey` or `hotstring` at line 1 column 16"},
        {R"({"kind":" hotkey","combo":"a"})",
         "unknown variant ` hotkey`, expected `hotkey` or `hotstring` at line 1 column 17"},
        {R"({"kind":5})",
         "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
        {R"({"kind":null})", "invalid type: null, expected variant identifier at line 1 column 12"},
        {R"({"kind":{}})", "invalid type: map, expected variant identifier at line 1 column 8"},
        {R"({"kind":[]})",
         "invalid type: sequence, expected variant identifier at line 1 column 8"},
        {R"([5])", "invalid type: integer `5`, expected variant identifier at line 1 column 2"},
        {R"({"kind":"hotstring"})", "missing field `match` at line 1 column 20"},
        {R"({"kind":"hotstring","match":"a"})", "missing field `replace` at line 1 column 32"},
        {R"({"kind":"hotkey","combo":null})",
         "invalid type: null, expected a string at line 1 column 30"},
        {R"(["hotstring","a"])",
         "invalid length 1, expected struct variant Trigger::Hotstring with 2 elements at line 1 "
         "column 17"},
        {R"(["hotstring","a","b","c"])",
         "invalid length 3, expected 2 elements in sequence at line 1 column 25"},
        {R"(["hotkey"])",
         "invalid length 0, expected struct variant Trigger::Hotkey with 1 element at line 1 "
         "column 10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_in_both_forms<Trigger>(c.text), c.error) << c.text;
}

// Wait's `ms` must be an integer in u64 range. Negatives are invalid values. A fraction, an
// exponent, -0 and 18446744073709551616 (one past the largest u64) are read as floating point and
// so are invalid types, with the float printed as the reader holds it.
TEST(Union, ActionFaults) {
    // The error lists the tags in the same order as kActions.
    const std::string tags =
        "expected one of `activate_app`, `send_keys`, `type_text`, `wait`, `run_url`, "
        "`clipboard_copy`, `clipboard_paste`";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"true",
         "invalid type: boolean `true`, expected internally tagged enum Action at line 1 column 4"},
        {R"({"kind":"send"})", "unknown variant `send`, " + tags + " at line 1 column 14"},
        {R"({"kind":"wait","ms":-1})",
         "invalid value: integer `-1`, expected u64 at line 1 column 23"},
        {R"({"kind":"wait","ms":-9223372036854775808})",
         "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 41"},
        {R"({"kind":"wait","ms":1.5})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 24"},
        {R"({"kind":"wait","ms":1e3})",
         "invalid type: floating point `1000.0`, expected u64 at line 1 column 24"},
        {R"({"kind":"wait","ms":-0})",
         "invalid type: floating point `-0.0`, expected u64 at line 1 column 23"},
        {R"({"kind":"wait","ms":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 41"},
        {R"({"kind":"wait","ms":"5"})",
         "invalid type: string \"5\", expected u64 at line 1 column 24"},
        {R"(["clipboard_paste",1])",
         "invalid length 1, expected 0 elements in sequence at line 1 column 21"},
        {R"(["wait",1,2])", "invalid length 2, expected 1 element in sequence at line 1 column 12"},
        {R"({"kind":"run_url"})", "missing field `url` at line 1 column 18"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_in_both_forms<Action>(c.text), c.error) << c.text;
}

TEST(Union, TagFaultsStandWhereTheTagEnds) {
    const std::string actions =
        "expected one of `activate_app`, `send_keys`, `type_text`, `wait`, `run_url`, "
        "`clipboard_copy`, `clipboard_paste`";
    const struct {
        std::string text;
        std::string error;
    } triggers[] = {
        {R"([ "hotkeyx" ])",
         "unknown variant `hotkeyx`, expected `hotkey` or `hotstring` at line 1 column 11"},
        {R"(["hotkeyx","x"])",
         "unknown variant `hotkeyx`, expected `hotkey` or `hotstring` at line 1 column 10"},
        {R"({"combo":"x","kind":"hotkeyx"})",
         "unknown variant `hotkeyx`, expected `hotkey` or `hotstring` at line 1 column 29"},
        {"{\n  \"combo\": \"x\",\n  \"kind\": \"hotkeyx\"\n}",
         "unknown variant `hotkeyx`, expected `hotkey` or `hotstring` at line 3 column 19"},
        {"[\n  \"hotkeyx\"\n]",
         "unknown variant `hotkeyx`, expected `hotkey` or `hotstring` at line 2 column 11"},
    };
    for (const auto& c : triggers)
        EXPECT_EQ(error_in_both_forms<Trigger>(c.text), c.error) << c.text;
    // Inside a list the same rule holds, even when `kind` comes after `ms` and the object must be
    // gathered before the tag is seen.
    const struct {
        std::string text;
        std::string error;
    } lists[] = {
        {R"([{"ms":1,"kind":"wat"}])",
         "unknown variant `wat`, " + actions + " at line 1 column 21"},
        {R"([["wat",1]])", "unknown variant `wat`, " + actions + " at line 1 column 7"},
        {"[\n  {\n    \"ms\": 1,\n    \"kind\": \"wat\"\n  }\n]",
         "unknown variant `wat`, " + actions + " at line 4 column 17"},
    };
    for (const auto& c : lists)
        EXPECT_EQ(error_in_both_forms<std::vector<Action>>(c.text), c.error) << c.text;
}

// A duplicate `kind` is reported where its second key ends: column 23 in the first case, and 25 in
// the second, before the spaced colon. The repeated `combo` sits in an object already holding
// `kind` and is reported at the closing brace, column 41.
TEST(Union, RepeatedMembersOnlyInTheTextForm) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"kind":"hotkey","kind":"hotkey","combo":"a"})",
         "duplicate field `kind` at line 1 column 23"},
        {R"({"kind":"hotkey" , "kind" : "hotkey","combo":"a"})",
         "duplicate field `kind` at line 1 column 25"},
        {R"({"combo":"a","kind":"hotkey","combo":"b"})",
         "duplicate field `combo` at line 1 column 41"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::read_text<Trigger>(c.text).error(), c.error);
        // The value form takes the same text without complaint, so only the text form is checked
        // for the message.
        EXPECT_TRUE(Trigger::from_json(*json::parse(c.text)).ok()) << c.text;
    }
}

// An object whose first key is `kind` written plainly is read straight into its variant; the
// same object with that key escaped is gathered first. Both must give the same value or the
// same fault at the same place (the key sits alone on the first line, so the escape shifts
// no position after it).
TEST(Union, LeadingKindReadsAsWhenGathered) {
    // The bodies follow the `kind` key and cover valid input, type errors, repeats in either
    // order, unknown and extra keys, a second `kind`, broken syntax and truncated input, so each
    // way a read can stop is compared.
    const std::string bodies[] = {
        R"("wait","ms":5})",
        R"("type_text","text":"a\n\u00e9â \"q\"","x":[1,{"y":null}]})",
        R"("wait","ms":"x"})",
        R"("wait","ms":-1,"ms":2})",
        R"("wait","ms":1,"ms":"x"})",
        R"("wait","ms":"x","ms":1})",
        R"("wait","x":1})",
        R"("wait","ms":"x","kind":"wait"})",
        R"("wait","ms":"x","y":[1,,2]})",
        R"("wait","ms":"x","y":[)",
        R"("run_url","url":null,"url":"u"})",
        R"("run_url","url":[1],"url":"u"})",
        R"("run_url","url":"u","url":"v"})",
        R"("run_url","url":"u"})",
        R"("run_url","urls":"u","ur":"v","url":"w"})",
        R"("clipboard_copy","combo":{"a":[]},"ms":-5})",
        R"("clipboard_copy","kind":"clipboard_copy"})",
        R"("wait","ms":5})",
        R"("waitx","ms":5})",
        R"(5,"ms":5})",
        R"({},"ms":5})",
        R"("wait" "ms":5})",
        R"("wait",})",
        R"("wait",)",
        R"("wait")",
        R"("wait","ms":5 )",
    };
    for (const std::string& body : bodies) {
        // With the empty suffix a closing bracket is appended below. The middle suffix leaves the
        // array unclosed, so those reads fail as well and their messages must match too.
        for (const char* after : {"", " , {\"kind\":\"clipboard_paste\"}", "\n]"}) {
            const std::string tail = body + after;
            const std::string direct = "[{\"kind\":\n" + tail + (*after ? "" : "]");
            const std::string gathered = "[{\"\\u006bind\":\n" + tail + (*after ? "" : "]");
            auto a = json::read_text<std::vector<Action>>(direct);
            auto b = json::read_text<std::vector<Action>>(gathered);
            // ASSERT because both branches below dereference or compare results of the same kind.
            ASSERT_EQ(a.ok(), b.ok()) << direct;
            if (a.ok())
                EXPECT_EQ(*a, *b) << direct;
            else
                EXPECT_EQ(a.error(), b.error()) << direct;
        }
    }
}

// Names compare after unescaping, so the escaped spellings of `url` and of the tag `run_url`
// match. Near misses such as `urls` and `ur` are skipped as foreign keys, and white space around
// colons and commas is ignored.
TEST(Union, PlainAndEscapedNamesMatchAlike) {
    const struct {
        std::string text;
        Action want;
    } cases[] = {
        {R"({"kind":"run_url","u\u0072l":"u"})", {Action::RunUrl{"u"}}},
        {R"({"kind":"run_\u0075rl","url":"u"})", {Action::RunUrl{"u"}}},
        {R"({"kind":"run_url","urls":"x","ur":"y","url":"u"})", {Action::RunUrl{"u"}}},
        {R"({"kind" : "wait" , "ms" : 7 })", {Action::Wait{7}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_in_both_forms<Action>(c.text), "") << c.text;
        EXPECT_EQ(*json::read_text<Action>(c.text), c.want) << c.text;
    }
    // A plain and an escaped `url` count as the same member, so the repeat is caught. Column 43 is
    // the closing brace of the object.
    EXPECT_EQ(json::read_text<Action>(R"({"kind":"run_url","url":"u","\u0075rl":"v"})").error(),
              "duplicate field `url` at line 1 column 43");  // stage two: past the brace
    // The escaped repeated `kind` is reported where its key ends, column 33, not at the closing
    // brace as a repeated field is.
    EXPECT_EQ(json::read_text<Action>(R"({"kind":"wait","ms":1,"k\u0069nd":"wait"})").error(),
              "duplicate field `kind` at line 1 column 33");
}

// In `[{"kind":"wait"}]` the union closes at column 16 and its error stands at 17, the list's
// bracket. The array form behaves alike: in the third case the error lands on the outer bracket at
// column 37.
TEST(Union, StageTwoFaultsTakeTheEnclosingPosition) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        // Past the union and the white space after it, then past a comma in a list.
        {R"([{"kind":"wait"} , {"kind":"wait","ms":1}])", "missing field `ms` at line 1 column 19"},
        {R"([{"kind":"wait"}])", "missing field `ms` at line 1 column 17"},
        {R"([{"kind":"wait","ms":1},["wait","x"]])",
         "invalid type: string \"x\", expected u64 at line 1 column 37"},
        // Stage-one faults stay where they were found.
        {R"([{"kind":"wait","ms":1},{"kind":"w"} ])",
         "unknown variant `w`, " +
             std::string("expected one of `activate_app`, `send_keys`, `type_text`, "
                         "`wait`, `run_url`, `clipboard_copy`, `clipboard_paste`") +
             " at line 1 column 35"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_in_both_forms<std::vector<Action>>(c.text), c.error) << c.text;
    }
    // The value form carries no positions, so a non-array given to list_from_json yields the bare
    // message.
    EXPECT_EQ(Action::list_from_json(json::Value(json::Object{})).error(),
              "invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace tandrel::config
