/*
 * Checks how Message and Tool are read from JSON and how ChatResponse is written. A record reads
 * either from an object, where unknown members are ignored and optional members may be null, or
 * from a positional array whose length lies between the required count and the full member count.
 * Failures come back as fixed error texts that are compared word for word. The list readers stop
 * at the first element that fails. The writer must give compact text with members in declaration
 * order.
 */
#include "ai/chat_types.h"

#include <gtest/gtest.h>

#include "ai/json_helpers.h"

namespace tandrel::ai {
namespace {

using test::js;

// Pairs a JSON input with the exact error text the reader must return for it.
struct ReadCase {
    std::string input;
    std::string error;  // empty: reads
};

// The object form ignores unknown members such as x, whatever their value, and a null optional
// member reads as absent. The array form fills members by position: two elements give role and
// content, and four also give tool_call_id and tool_name.
TEST(MessageReader, ObjectAndArrayForms) {
    auto m =
        Message::from_json(js(R"({"content":"c","role":"tool","tool_call_id":"t1","x":[1,{}]})"));
    ASSERT_TRUE(m) << m.error();
    // The aggregate order is role, content, tool_call_id, tool_name, the same as the array form's
    // positions.
    EXPECT_EQ(*m, (Message{"tool", "c", "t1", std::nullopt}));

    auto nulls = Message::from_json(
        js(R"({"role":"r","content":"c","tool_call_id":null,"tool_name":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->tool_call_id);
    EXPECT_FALSE(nulls->tool_name);

    auto two = Message::from_json(js(R"(["user","hi"])"));
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (Message{"user", "hi", std::nullopt, std::nullopt}));
    auto four = Message::from_json(js(R"(["tool","r",null,"calc"])"));
    ASSERT_TRUE(four);
    EXPECT_EQ(*four, (Message{"tool", "r", std::nullopt, "calc"}));
}

// An array needs at least two elements and at most four. Lengths 0 and 1 name the full count of 4,
// while length 5 gets the fewer-elements text. Input that is neither object nor array names struct
// Message. A wrong element type inside an array reports that element's own mismatch.
TEST(MessageReader, Failures) {
    const ReadCase cases[] = {
        {R"({})", "missing field `role`"},
        {R"({"role":"u"})", "missing field `content`"},
        {R"({"content":"c"})", "missing field `role`"},
        // Members are visited in key order: content's fault shows before role's.
        {R"({"role":1,"content":2})", "invalid type: integer `2`, expected a string"},
        {R"({"role":null,"content":"c"})", "invalid type: null, expected a string"},
        {R"({"role":"u","content":"c","tool_name":true})",
         "invalid type: boolean `true`, expected a string"},
        {R"("hello")", "invalid type: string \"hello\", expected struct Message"},
        {R"(null)", "invalid type: null, expected struct Message"},
        {R"(1.5)", "invalid type: floating point `1.5`, expected struct Message"},
        {R"([])", "invalid length 0, expected struct Message with 4 elements"},
        {R"(["user"])", "invalid length 1, expected struct Message with 4 elements"},
        {R"(["u","c",null,null,null])", "invalid length 5, expected fewer elements in array"},
        {R"(["u",{}])", "invalid type: map, expected a string"},
    };
    // ASSERT_FALSE ends the test at the first input that unexpectedly reads, so error() is never
    // asked of a success.
    for (const auto& c : cases) {
        auto m = Message::from_json(js(c.input));
        ASSERT_FALSE(m) << c.input;
        EXPECT_EQ(m.error(), c.error) << c.input;
    }
}

// parameters is taken whole as any JSON value: an object, null, or even a string in the array
// form.
TEST(ToolReader, ReadsAnyParametersWhole) {
    auto t = Tool::from_json(
        js(R"({"parameters":{"type":"object","a":[1]},"name":"n","description":"d"})"));
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->name, "n");
    EXPECT_EQ(t->description, "d");
    // Parsed values are compared, so the input's key order does not matter here.
    EXPECT_EQ(t->parameters, js(R"({"a":[1],"type":"object"})"));

    auto null_params = Tool::from_json(js(R"({"name":"n","description":"d","parameters":null})"));
    ASSERT_TRUE(null_params);
    EXPECT_TRUE(null_params->parameters.is_null());

    // The Tool array form is positional: name, description, parameters.
    auto array = Tool::from_json(js(R"(["n","d","schema"])"));
    ASSERT_TRUE(array);
    EXPECT_EQ(array->parameters, json::Value("schema"));
}

// parameters is required even though null is accepted for it. With only parameters present, name
// is the member reported missing, not description. The array form must have exactly three
// elements.
TEST(ToolReader, Failures) {
    const ReadCase cases[] = {
        {R"({"name":"n","description":"d"})", "missing field `parameters`"},
        {R"({"parameters":{}})", "missing field `name`"},
        {R"({"name":"n","parameters":{}})", "missing field `description`"},
        {R"({"name":1,"description":2,"parameters":{}})",
         "invalid type: integer `2`, expected a string"},
        {R"(["n","d"])", "invalid length 2, expected struct Tool with 3 elements"},
        {R"(["n","d",{},1])", "invalid length 4, expected fewer elements in array"},
        {R"(true)", "invalid type: boolean `true`, expected struct Tool"},
    };
    for (const auto& c : cases) {
        auto t = Tool::from_json(js(c.input));
        ASSERT_FALSE(t) << c.input;
        EXPECT_EQ(t.error(), c.error) << c.input;
    }
}

// A list reader needs a JSON array and reads its elements in order, mixing both forms. In bad, the
// second element fails for lack of content, so the non-message 7 after it is never reached.
TEST(ChatLists, ReadInOrderAndStopAtFirstBadElement) {
    auto ok = Message::list_from_json(js(R"([["a","1"],{"role":"b","content":"2"}])"));
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 2u);
    EXPECT_EQ((*ok)[1].role, "b");

    auto bad = Message::list_from_json(js(R"([["a","1"],{"role":"b"},7])"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "missing field `content`");

    const std::pair<std::string, std::string> not_lists[] = {
        {R"({})", "invalid type: map, expected a sequence"},
        {R"(null)", "invalid type: null, expected a sequence"},
        {R"("x")", "invalid type: string \"x\", expected a sequence"},
    };
    // Both list readers give the same not-a-sequence texts.
    for (const auto& [input, text] : not_lists) {
        EXPECT_EQ(Message::list_from_json(js(input)).error(), text);
        EXPECT_EQ(Tool::list_from_json(js(input)).error(), text);
    }
    // An empty array reads as an empty list, not as an error.
    auto empty = Tool::list_from_json(js("[]"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// to_json returns text that is compared exactly, so member order, escaping and compactness are all
// fixed by these strings.
TEST(ChatResponseWriter, CompactInDeclarationOrder) {
    ChatResponse none{"", {}, "openai", "gpt-4-turbo"};
    EXPECT_EQ(none.to_json(),
              R"({"text":"","tool_calls":[],"provider":"openai","model":"gpt-4-turbo"})");

    // A null arguments value is written as null. The quote and newline in text come out escaped.
    ChatResponse calls{
        "say \"hi\"\n",
        {{"c1", "calc", js(R"({"z":1,"a":[true,null]})")}, {"c2", "n", json::Value()}},
        "anthropic",
        "m"};
    EXPECT_EQ(calls.to_json(),
              R"({"text":"say \"hi\"\n","tool_calls":[{"id":"c1","name":"calc","arguments":)"
              R"({"a":[true,null],"z":1}},{"id":"c2","name":"n","arguments":null}],)"
              R"("provider":"anthropic","model":"m"})");
}

}  // namespace
}  // namespace tandrel::ai
