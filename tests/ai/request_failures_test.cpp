// The failure steps every working provider shares, from the request to the parsed reply.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ai/anthropic.h"
#include "ai/fake_service.h"
#include "ai/ollama.h"
#include "ai/openai.h"

namespace tandrel::ai {
namespace {

using test::FakeService;

struct ProviderKind {
    std::string service;  // "Anthropic"
    std::string path;
    std::function<std::unique_ptr<AiProvider>(const std::string& base)> make;
    std::function<std::string(const std::string& base)> request_failed;
};

std::vector<ProviderKind> kinds() {
    return {
        {"Anthropic", "/v1/messages",
         [](const std::string& b) {
             return std::make_unique<AnthropicProvider>("sk-secret", "", ServiceTarget{b, {}});
         },
         [](const std::string&) { return std::string("Anthropic request failed: "); }},
        {"OpenAI", "/v1/chat/completions",
         [](const std::string& b) {
             return std::make_unique<OpenAiProvider>("sk-secret", "", ServiceTarget{b, {}});
         },
         [](const std::string&) { return std::string("OpenAI request failed: "); }},
        {"Ollama", "/api/chat",
         [](const std::string& b) { return std::make_unique<OllamaProvider>(b, ""); },
         [](const std::string& b) {
             return "Ollama request failed (is the daemon running at " + b + "?): ";
         }},
    };
}

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ProviderFailures, StatusBodyAndJsonSteps) {
    struct Case {
        int status;
        std::string body;
        std::string after_service;  // the text after "{service} "
    };
    const std::string error_body = "{\"error\": {\"message\": \"invalid x-api-key\"}}\r\n\nend";
    const Case cases[] = {
        {401, error_body, "401 Unauthorized: " + error_body},
        {529, "overloaded", "529 <unknown status code>: overloaded"},
        {500, "", "500 Internal Server Error: "},
        {404, "model \"x\" not found", "404 Not Found: model \"x\" not found"},
        {200, "", "bad JSON: EOF while parsing a value at line 1 column 0"},
        {200, "<html>", "bad JSON: expected value at line 1 column 1"},
        {201, "{} x", "bad JSON: trailing characters at line 1 column 4"},
        {200, nested(128), "bad JSON: recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& kind : kinds()) {
        FakeService service;
        auto provider = kind.make(service.url());
        for (const auto& c : cases) {
            service.answer(c.status, c.body);
            auto r = provider->chat({}, {}).await();
            ASSERT_FALSE(r) << kind.service << " " << c.status;
            EXPECT_EQ(r.error(), kind.service + " " + c.after_service);
            EXPECT_EQ(service.last().target(), kind.path);
        }
    }
}

TEST(ProviderFailures, TransportSteps) {
    ::testing::internal::CaptureStderr();
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.service);
        FakeService service;
        auto provider = kind.make(service.url());

        service.answer_raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\n{");
        EXPECT_EQ(provider->chat({}, {}).await().error(),
                  kind.service + " body read failed: request or response body error");

        service.answer_raw("HTTP/1.1 302 Found\r\nLocation: " + kind.path +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        auto loop = provider->chat({}, {}).await();
        EXPECT_EQ(loop.error(), kind.request_failed(service.url()) +
                                    "error following redirect for url (" + service.url(kind.path) +
                                    ")");

#ifndef _WIN32
        // A head the peer cut off is no reply, whatever its status line says. (WinHTTP under
        // Wine takes such a head as whole and tells nobody.)
        for (std::string cut : {"HTTP/1.1 401 Unauthorized\r\nContent-Type: app",
                                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", "HTTP/1.1 200 OK",
                                "HTTP/1.1 100 Continue\r\n\r\n"}) {
            service.answer_raw(cut);
            EXPECT_EQ(provider->chat({}, {}).await().error(),
                      kind.request_failed(service.url()) + "error sending request for url (" +
                          service.url(kind.path) + ")")
                << cut;
        }
#endif

        const std::string closed = "http://127.0.0.1:" + std::to_string(test::closed_port());
        auto refused = kind.make(closed)->chat({}, {}).await();
        EXPECT_EQ(refused.error(), kind.request_failed(closed) + "error sending request for url (" +
                                       closed + kind.path + ")");
    }
    // Nothing is printed on the way, least of all the key.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ProviderFailures, OllamaTextsLeaveTheUserInformationOut) {
    const std::string port = std::to_string(test::closed_port());
    const std::string endpoint = "http://user:s3cret@127.0.0.1:" + port + "//";
    EXPECT_EQ(OllamaProvider(endpoint, "").chat({}, {}).await().error(),
              "Ollama request failed (is the daemon running at http://127.0.0.1:" + port +
                  "//?): error sending request for url (http://127.0.0.1:" + port + "/api/chat)");

    EXPECT_EQ(OllamaProvider("ftp://me:s3cret@127.0.0.1/", "").chat({}, {}).await().error(),
              "Ollama request failed (is the daemon running at ftp://127.0.0.1/?): builder error "
              "for url (ftp://127.0.0.1/api/chat)");

    FakeService service;
    service.answer_raw("HTTP/1.1 302 Found\r\nLocation: /api/chat\r\nContent-Length: 0\r\n\r\n");
    const std::string with_user = "http://user:s3cret@127.0.0.1:" + std::to_string(service.port());
    EXPECT_EQ(OllamaProvider(with_user, "").chat({}, {}).await().error(),
              "Ollama request failed (is the daemon running at " + service.url() +
                  "?): error following redirect for url (" + service.url("/api/chat") + ")");
    // The user information is still what authenticates the request.
    EXPECT_EQ(service.requests().at(0).header("authorization"), "Basic dXNlcjpzM2NyZXQ=");
}

// A password with an unencoded "/" ends the URL's authority early: the URL does not parse, or
// parses with the password's head as the port and its tail in the path. Neither text shows it.
TEST(ProviderFailures, OllamaTextsLeaveOutAPasswordThatHoldsASlash) {
    const std::string port = std::to_string(test::closed_port());
    EXPECT_EQ(OllamaProvider("http://user:pa/ss@127.0.0.1:" + port + "/", "")
                  .chat({}, {})
                  .await()
                  .error(),
              "Ollama request failed (is the daemon running at http://127.0.0.1:" + port +
                  "/?): builder error");

    // User "127.0.0.1", password "{port}/s3cret": sent to that port, which refuses.
    const std::string endpoint = "http://127.0.0.1:" + port + "/s3cret@localhost:11434";
    EXPECT_EQ(OllamaProvider(endpoint, "").chat({}, {}).await().error(),
              "Ollama request failed (is the daemon running at http://localhost:11434?): error "
              "sending request for url (http://localhost:11434/api/chat)");
}

TEST(ProviderFailures, ReplyNestedJustBelowTheLimitReads) {
    FakeService service;
    service.answer(200, nested(127));
    AnthropicProvider p("k", "", {service.url(), {}});
    auto r = p.chat({}, {}).await();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->text, "");
}

}  // namespace
}  // namespace tandrel::ai
