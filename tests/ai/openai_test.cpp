/*
 * Checks the OpenAI provider's request, key handling and reply reading, with the fixture aiming
 * the provider at a local FakeService. A request goes to /v1/chat/completions with a bearer
 * authorization header and each message's content and role. Tool messages also send name and
 * tool_call_id, even when those are empty, and tools are sent only when given. Reading a reply
 * fails only when choices[0] or its message is missing; otherwise it is lenient, parsing string
 * arguments as JSON and falling back to an empty object.
 */
#include "ai/openai.h"

#include <gtest/gtest.h>

#include "ai/fake_service.h"
#include "ai/json_helpers.h"

namespace tandrel::ai {
namespace {

using test::FakeService;
using test::js;

struct OpenAiTest : ::testing::Test {
    FakeService service;
    // Builds a provider aimed at the fake service. An empty model means the default, gpt-4-turbo.
    OpenAiProvider provider(std::string key, std::string model = "") {
        return OpenAiProvider(std::move(key), std::move(model), {service.url(), {}});
    }
};

TEST_F(OpenAiTest, RequestWithSystemToolMessagesAndTools) {
    // The response carries the reply's text and the default model name.
    service.answer(200, R"({"choices":[{"message":{"content":"ok"}}]})");
    // The last tool message has an empty id and name, and both are still sent as empty strings,
    // not dropped.
    std::vector<Message> messages{
        {"system", "sys", std::nullopt, std::nullopt},
        {"user", "hi", std::nullopt, std::nullopt},
        {"tool", "42", "call_1", "calc"},
        {"tool", "", "", ""},
    };
    std::vector<Tool> tools{{"calc", "adds", js(R"({"type":"object","properties":{}})")}};
    auto r = provider("sk-o").chat(messages, tools).await();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (ChatResponse{"ok", {}, "openai", "gpt-4-turbo"}));
    const std::string body =
        R"({"messages":[{"content":"sys","role":"system"},{"content":"hi","role":"user"},)"
        R"({"content":"42","name":"calc","role":"tool","tool_call_id":"call_1"},)"
        R"({"content":"","name":"","role":"tool","tool_call_id":""}],"model":"gpt-4-turbo",)"
        R"("tools":[{"function":{"description":"adds","name":"calc","parameters":)"
        R"({"properties":{},"type":"object"}},"type":"function"}]})";
    // The authorization header comes first among the lowercase headers and carries the key after
    // Bearer.
    EXPECT_EQ(service.last().head_host_first(),
              "POST /v1/chat/completions HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(service.port()) +
                  "\r\n"
                  "authorization: Bearer sk-o\r\n"
                  "content-type: application/json\r\n"
                  "accept: */*\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(service.last().body, body);
}

// Without tools only messages and model are sent. Unlike the Ollama body, there is no stream
// member.
TEST_F(OpenAiTest, NoToolsGivesOnlyMessagesAndModel) {
    service.answer(200, R"({"choices":[{"message":{}}]})");
    ASSERT_TRUE(provider("k", "m").chat({{"user", "x", {}, {}}}, {}).await());
    EXPECT_EQ(service.last().body, R"({"messages":[{"content":"x","role":"user"}],"model":"m"})");
}

// An empty key fails before any request is built, and a key with a control character fails in the
// request builder. Neither reaches the service.
TEST_F(OpenAiTest, KeyFailuresSendNothing) {
    EXPECT_EQ(provider("").chat({}, {}).await().error(), "OpenAI API key not configured.");
    EXPECT_EQ(provider("a\x7F").chat({}, {}).await().error(),
              "OpenAI request failed: builder error");
    EXPECT_EQ(service.connections(), 0);
}

// choices must be a non-empty array, and only the first choice is looked at, so a message in a
// later choice does not help. A first choice that is not an object counts as missing its message.
TEST(OpenAiReply, ShapeFailures) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({})", "OpenAI response missing choices[0]"},
        {R"([])", "OpenAI response missing choices[0]"},
        {R"({"choices":null})", "OpenAI response missing choices[0]"},
        {R"({"choices":[]})", "OpenAI response missing choices[0]"},
        {R"({"choices":{"0":{}}})", "OpenAI response missing choices[0]"},
        {R"({"choices":[{}]})", "OpenAI response missing message"},
        {R"({"choices":[7]})", "OpenAI response missing message"},
        {R"({"choices":[{},{"message":{"content":"later"}}]})", "OpenAI response missing message"},
    };
    for (const auto& [reply, text] : cases) {
        auto r = read_openai_reply(js(reply), "m");
        ASSERT_FALSE(r) << reply;
        EXPECT_EQ(r.error(), text);
    }
}

// A null message gives empty text and no calls. String arguments are parsed with surrounding
// spaces allowed, and any JSON value is kept. Text that does not parse, or is cut short, gives {},
// and so does an arguments value that is already an object. A missing or non-string id or name
// reads as empty, and non-string content or a non-array tool_calls is ignored.
TEST(OpenAiReply, ToolCallsAndArguments) {
    struct Case {
        std::string reply;
        std::string text;
        std::string calls;  // [[id, name, arguments], ...]
    };
    const Case cases[] = {
        {R"({"choices":[{"message":null}]})", "", "[]"},
        {R"({"choices":[{"message":{"content":null,"tool_calls":[)"
         R"({"id":"a","function":{"name":"f","arguments":"{\"x\": 1, \"b\": [2]}"}},)"
         R"({"id":"b","function":{"name":"g","arguments":" 12 "}}]}}]})",
         "", R"([["a","f",{"b":[2],"x":1}],["b","g",12]])"},
        {R"({"choices":[{"message":{"content":"t","tool_calls":[)"
         R"({"function":{"name":"f","arguments":"not json"}},)"
         R"({"id":"c","function":{"arguments":"{\"cut\":"}},)"
         R"({"id":"d","function":{"name":"h","arguments":{"already":"object"}}},)"
         R"({"id":3},{"id":"e","function":"str"}]}}]})",
         "t", R"([["","f",{}],["c","",{}],["d","h",{}],["","",{}],["e","",{}]])"},
        {R"({"choices":[{"message":{"content":5,"tool_calls":{"id":"x"}}}]})", "", "[]"},
    };
    for (const auto& c : cases) {
        auto r = read_openai_reply(js(c.reply), "m");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->text, c.text) << c.reply;
        EXPECT_EQ(test::calls_json(r->tool_calls), c.calls) << c.reply;
        // The model is the one passed in, not one read from the reply.
        EXPECT_EQ(r->model, "m");
    }
}

}  // namespace
}  // namespace tandrel::ai
