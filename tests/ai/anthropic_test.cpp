#include "ai/anthropic.h"

#include <gtest/gtest.h>

#include "ai/fake_service.h"
#include "ai/json_helpers.h"

namespace tandrel::ai {
namespace {

using test::FakeService;
using test::js;

std::string head(const FakeService& s, std::string_view key, std::size_t length) {
    return "POST /v1/messages HTTP/1.1\r\n"
           "Host: 127.0.0.1:" +
           std::to_string(s.port()) +
           "\r\n"
           "x-api-key: " +
           std::string(key) +
           "\r\n"
           "anthropic-version: 2023-06-01\r\n"
           "content-type: application/json\r\n"
           "accept: */*\r\n"
           "Content-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

struct AnthropicTest : ::testing::Test {
    FakeService service;
    AnthropicProvider provider(std::string key, std::string model = "") {
        return AnthropicProvider(std::move(key), std::move(model), {service.url(), {}});
    }
};

TEST_F(AnthropicTest, RequestWithSystemToolMessagesAndTools) {
    auto p = provider("sk-ant-1");
    std::vector<Message> messages{
        {"system", "Be brief", std::nullopt, std::nullopt},
        {"user", "hi", std::nullopt, std::nullopt},
        {"assistant", "calling", std::nullopt, std::nullopt},
        {"tool", "42", "call_1", "calc"},
        {"System", "not system", std::nullopt, std::nullopt},
        {"system", "Use tools", std::nullopt, std::nullopt},
    };
    std::vector<Tool> tools{
        {"calc", "adds", js(R"({"type":"object","properties":{"a":{"type":"number"}}})")},
        {"nothing", "null schema", json::Value()},
    };
    auto r = p.chat(messages, tools).await();
    ASSERT_TRUE(r) << r.error();
    const std::string body =
        R"({"max_tokens":2048,"messages":[{"content":"hi","role":"user"},)"
        R"({"content":"calling","role":"assistant"},{"content":"42","role":"user"},)"
        R"({"content":"not system","role":"System"}],"model":"claude-sonnet-4-6",)"
        R"("system":"Be brief\nUse tools","tools":[{"description":"adds","input_schema":)"
        R"({"properties":{"a":{"type":"number"}},"type":"object"},"name":"calc"},)"
        R"({"description":"null schema","input_schema":null,"name":"nothing"}]})";
    EXPECT_EQ(service.last().head_host_first(), head(service, "sk-ant-1", body.size()));
    EXPECT_EQ(service.last().body, body);
}

TEST_F(AnthropicTest, BodyWithoutToolsOrSystemText) {
    struct Case {
        std::vector<Message> messages;
        std::string body;
    };
    const Case cases[] = {
        {{}, R"({"max_tokens":2048,"messages":[],"model":"m"})"},
        {{{"system", "A", {}, {}}, {"system", "B", {}, {}}},
         R"({"max_tokens":2048,"messages":[],"model":"m","system":"A\nB"})"},
        // Empty system texts add nothing at first; a later empty one leaves a line feed.
        {{{"system", "", {}, {}}, {"system", "", {}, {}}},
         R"({"max_tokens":2048,"messages":[],"model":"m"})"},
        {{{"system", "", {}, {}}, {"system", "A", {}, {}}, {"system", "", {}, {}}},
         R"({"max_tokens":2048,"messages":[],"model":"m","system":"A\n"})"},
    };
    auto p = provider("k", "m");
    for (const auto& c : cases) {
        ASSERT_TRUE(p.chat(c.messages, {}).await());
        EXPECT_EQ(service.last().body, c.body);
    }
}

TEST_F(AnthropicTest, KeyOfBlanksAndNonAsciiKeysAreSent) {
    ASSERT_TRUE(provider("cl\xC3\xA9").chat({}, {}).await());
    EXPECT_EQ(service.last().header("x-api-key"), "cl\xC3\xA9");
    ASSERT_TRUE(provider("  ").chat({}, {}).await());
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(AnthropicTest, KeyFailuresSendNothing) {
    auto empty = provider("").chat({{"user", "hi", {}, {}}}, {}).await();
    EXPECT_EQ(empty.error(), "Anthropic API key not configured.");
    auto pasted = provider("sk-ant-1\n").chat({}, {}).await();
    EXPECT_EQ(pasted.error(), "Anthropic request failed: builder error");
    EXPECT_EQ(service.connections(), 0);
}

TEST_F(AnthropicTest, ModelIsTheProvidersNotTheReplys) {
    service.answer(200, R"({"model":"other","content":[{"type":"text","text":"ok"}]})");
    auto r = provider("k", "claude-x").chat({}, {}).await();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (ChatResponse{"ok", {}, "anthropic", "claude-x"}));
}

TEST(AnthropicReply, LenientReading) {
    struct Case {
        std::string reply;
        std::string text;
        std::string calls;  // compact JSON of [[id, name, arguments], ...]
    };
    const Case cases[] = {
        {R"({})", "", "[]"},
        {R"([])", "", "[]"},
        {R"({"content":"text"})", "", "[]"},
        {R"({"content":[{"type":"text","text":"Hel"},{"type":"text","text":"lo"}]})", "Hello",
         "[]"},
        {R"({"content":[{"type":"text","text":"a"},{"type":"tool_use","id":"t1","name":"f","input":{"x":1}},)"
         R"({"type":"text","text":"b"}]})",
         "ab", R"([["t1","f",{"x":1}]])"},
        {R"({"content":[{"type":"tool_use"},{"type":"tool_use","input":null,"id":5}]})", "",
         R"([["","",{}],["","",null]])"},
        {R"({"content":[{"type":"image"},{"text":"no type"},{"type":1,"text":"x"},7,)"
         R"({"type":"text","text":3},{"type":"text"}]})",
         "", "[]"},
    };
    for (const auto& c : cases) {
        ChatResponse r = read_anthropic_reply(js(c.reply), "m");
        EXPECT_EQ(r.text, c.text) << c.reply;
        EXPECT_EQ(test::calls_json(r.tool_calls), c.calls) << c.reply;
        EXPECT_EQ(r.provider, "anthropic");
        EXPECT_EQ(r.model, "m");
    }
}

}  // namespace
}  // namespace tandrel::ai
