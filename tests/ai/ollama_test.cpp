/*
 * Checks the Ollama provider's request building, URL joining, endpoint failures and reply reading
 * against a local FakeService. A request goes to the endpoint plus /api/chat with messages, model,
 * stream false and, when given, tools wrapped as function entries. A tool message is sent with
 * role user and only its content. Reading a reply never fails: parts that are missing or of the
 * wrong type give empty text and no calls, and each call gets a local id numbered by its position.
 */
#include "ai/ollama.h"

#include <gtest/gtest.h>

#include "ai/fake_service.h"
#include "ai/json_helpers.h"

namespace tandrel::ai {
namespace {

using test::FakeService;
using test::js;

TEST(Ollama, RequestWithSystemToolMessagesAndTools) {
    FakeService service;
    // An empty model takes the default, llama3, as the body shows.
    OllamaProvider p(service.url(), "");
    std::vector<Message> messages{
        {"system", "sys", std::nullopt, std::nullopt},
        {"tool", "42", "call_1", "calc"},
    };
    std::vector<Tool> tools{{"calc", "adds", js(R"({"type":"object","properties":{}})")}};
    ASSERT_TRUE(p.chat(messages, tools).await());
    const std::string body =
        R"({"messages":[{"content":"sys","role":"system"},{"content":"42","role":"user"}],)"
        R"("model":"llama3","stream":false,"tools":[{"function":{"description":"adds",)"
        R"("name":"calc","parameters":{"properties":{},"type":"object"}},"type":"function"}]})";
    // The head is compared whole, so header names, their case and order, and a Content-Length
    // equal to the body's byte count are all fixed.
    EXPECT_EQ(service.last().head_host_first(),
              "POST /api/chat HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(service.port()) +
                  "\r\n"
                  "content-type: application/json\r\n"
                  "accept: */*\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(service.last().body, body);

    // Empty lists give a body with no tools member.
    ASSERT_TRUE(p.chat({}, {}).await());
    EXPECT_EQ(service.last().body, R"({"messages":[],"model":"llama3","stream":false})");
}

// chat only builds the operation: the service sees no connection until await. The operation holds
// the moved-in messages, because the vector they came from is gone when the lambda returns.
TEST(Ollama, CreatingTheChatDoesNoWorkAndTheOperationOwnsItsLists) {
    FakeService service;
    OllamaProvider p(service.url(), "");
    ChatOperation op = [&] {
        std::vector<Message> messages{{"user", "kept", std::nullopt, std::nullopt}};
        return p.chat(std::move(messages), {});
    }();
    EXPECT_EQ(service.connections(), 0);
    ASSERT_TRUE(op.await());
    EXPECT_EQ(service.last().body,
              R"({"messages":[{"content":"kept","role":"user"}],"model":"llama3","stream":false})");
}

// Only trailing slashes are stripped before /api/chat is appended. A trailing space stops the
// stripping, any path prefix is kept, and an endpoint of only slashes, or an empty one, leaves
// just the path.
TEST(Ollama, UrlKeepsPrefixAndDropsTrailingSlashes) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://h:1", "http://h:1/api/chat"},
        {"http://h:1/", "http://h:1/api/chat"},
        {"http://h:1///", "http://h:1/api/chat"},
        {"http://h:1/prefix/", "http://h:1/prefix/api/chat"},
        {"http://h:1/api", "http://h:1/api/api/chat"},
        {"http://h:1/ ", "http://h:1/ /api/chat"},
        {"///", "/api/chat"},
        {"", "/api/chat"},
    };
    for (const auto& [endpoint, url] : cases)
        EXPECT_EQ(ollama_chat_url(endpoint), url);

    FakeService service;
    // Against a live server, the doubled slash after prefix is dropped and the request target
    // keeps the prefix.
    ASSERT_TRUE(OllamaProvider(service.url("/prefix//"), "").chat({}, {}).await());
    EXPECT_EQ(service.last().target(), "/prefix/api/chat");
}

// The error quotes the endpoint as given, then the client's cause. Only a URL that parses but has
// an unsupported scheme gets the full URL in its cause.
TEST(Ollama, UnusableEndpointsNameThemselves) {
    const std::pair<std::string, std::string> cases[] = {
        {"///", "builder error"},
        {" ", "builder error"},
        {"ftp://127.0.0.1/", "builder error for url (ftp://127.0.0.1/api/chat)"},
    };
    for (const auto& [endpoint, cause] : cases) {
        auto r = OllamaProvider(endpoint, "").chat({}, {}).await();
        EXPECT_EQ(r.error(),
                  "Ollama request failed (is the daemon running at " + endpoint + "?): " + cause);
    }
}

// The service's own ids are replaced by position, so even non-object entries such as 7 take a
// number. A string arguments value stays a string, a missing function gives an empty name and {},
// and null arguments stay null.
TEST(OllamaReply, LenientReadingAndOwnIds) {
    struct Case {
        std::string reply;
        std::string text;
        std::string calls;  // [[id, name, arguments], ...]
    };
    const Case cases[] = {
        {R"({})", "", "[]"},
        {R"([1])", "", "[]"},
        {R"({"message":{"content":null}})", "", "[]"},
        {R"({"message":"text"})", "", "[]"},
        {R"({"message":{"content":"hi","tool_calls":[)"
         R"({"id":"theirs","function":{"name":"f","arguments":{"a":1}}},)"
         R"({"function":{"name":"g","arguments":"{\"a\":1}"}},)"
         R"({},{"function":{"arguments":null}},7]}})",
         "hi",
         R"([["ollama-0","f",{"a":1}],["ollama-1","g","{\"a\":1}"],["ollama-2","",{}],)"
         R"(["ollama-3","",null],["ollama-4","",{}]])"},
    };
    for (const auto& c : cases) {
        ChatResponse r = read_ollama_reply(js(c.reply), "m");
        EXPECT_EQ(r.text, c.text) << c.reply;
        EXPECT_EQ(test::calls_json(r.tool_calls), c.calls) << c.reply;
        EXPECT_EQ(r.provider, "ollama");
    }
}

}  // namespace
}  // namespace tandrel::ai
