/*
 * Drives the ai_chat and ai_test_connection commands through a headless shell whose only handler
 * is the app's dispatcher. The tests check exact rejection texts and answers built from local fake
 * services. Arguments are read key by key in the order config, messages, tools, and the first
 * failing key is named in the error. Bad provider configs are refused with the same text by both
 * commands. The fixture's tripwire must see no connections by teardown, so tests that need a reply
 * point an ollama config at their own FakeService.
 */
#include "ai/commands.h"

#include <gtest/gtest.h>

#include "ai/fake_service.h"
#include "ai/json_helpers.h"
#include "ai/proxy_env.h"
#include "app/dispatch.h"
#include "shell/headless/headless_shell.h"

namespace tandrel::ai {
namespace {

using test::FakeService;
using test::js;

// Leaves every setting at its default except the command handler, so each invoke goes straight to
// app::dispatch_command.
shell::ShellSetup dispatch_only() {
    shell::ShellSetup setup;
    setup.command_handler = app::dispatch_command;
    return setup;
}

// Routes HTTPS through a local tripwire proxy for the test's length: a request meant for a
// real service host shows up there (and goes no further) instead of reaching the internet.
class AiCommands : public ::testing::Test {
protected:
    // Runs after each test body. Any connection the tripwire saw means an HTTPS request went out
    // toward a real host.
    void TearDown() override {
        EXPECT_EQ(tripwire_.connections(), 0) << "a request left for a real service host";
    }

    // The arguments pass through js, so a typo in a test's JSON records a failure and a null value
    // is sent.
    shell::Answer invoke(const std::string& name, const std::string& args) {
        return shell_.invoke(name, js(args));
    }
    // A rejection has ok false and carries its message as a JSON string in value.
    void expect_rejected(const std::string& name, const std::string& args,
                         const std::string& text) {
        auto a = invoke(name, args);
        EXPECT_FALSE(a.ok) << args;
        EXPECT_EQ(a.value, json::Value(text)) << args;
    }
    // Leaves model empty so the provider default applies, which the answers show as llama3. The
    // endpoint is the fake service's URL.
    std::string ollama_config(const FakeService& s) const {
        return R"({"provider":"ollama","model":"","endpoint":")" + s.url() + R"("})";
    }

    // Member order matters: the tripwire must exist before proxy_ takes its URL, and members are
    // destroyed in reverse order, so proxy_ goes before the tripwire.
    FakeService tripwire_;
    test::HttpsProxyEnv proxy_{tripwire_.url()};
    shell::HeadlessShell shell_{dispatch_only()};
};

// A config that reads. It gets past the config key so that the errors of the later keys can show.
constexpr const char* kGood = R"({"provider":"ollama","model":"m"})";

// A config error wins over a bad messages value, and a messages error wins over a bad tools value.
// The keys are read in order and the first failure ends the read.
TEST_F(AiCommands, ChatReadsArgumentsInOrder) {
    const std::string good(kGood);
    const std::pair<std::string, std::string> cases[] = {
        {R"({})",
         "invalid args `config` for command `ai_chat`: command ai_chat missing required key "
         "config"},
        {R"({"config":{"provider":"ollama"},"messages":5})",
         "invalid args `config` for command `ai_chat`: missing field `model`"},
        {R"({"config":[]})",
         "invalid args `config` for command `ai_chat`: invalid length 0, expected struct AiConfig "
         "with 4 elements"},
        {R"({"config":)" + good + "}",
         "invalid args `messages` for command `ai_chat`: command ai_chat missing required key "
         "messages"},
        {R"({"config":)" + good + R"(,"messages":{},"tools":7})",
         "invalid args `messages` for command `ai_chat`: invalid type: map, expected a sequence"},
        {R"({"config":)" + good + R"(,"messages":[{"role":"user"}]})",
         "invalid args `messages` for command `ai_chat`: missing field `content`"},
        {R"({"config":)" + good + R"(,"messages":[]})",
         "invalid args `tools` for command `ai_chat`: command ai_chat missing required key tools"},
        {R"({"config":)" + good + R"(,"messages":[],"tools":[["n","d"]]})",
         "invalid args `tools` for command `ai_chat`: invalid length 2, expected struct Tool with "
         "3 elements"},
    };
    for (const auto& [args, text] : cases)
        expect_rejected("ai_chat", args, text);
}

// Each config fails either when the provider is created or when its request is built. Provider
// keys match exactly, so a capitalised key fails. A key ending in a newline fails in the request
// builder.
TEST_F(AiCommands, ProviderFailuresBeforeAnyRequest) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"provider":"Ollama","model":""})", "Unknown AI provider: Ollama"},
        {R"({"provider":"","model":""})", "Unknown AI provider: "},
        {R"({"provider":"gemini","model":"","api_key":"k"})",
         "Gemini provider not yet implemented in v0.4 \xE2\x80\x94 coming in v0.4.1. Use "
         "Anthropic, OpenAI, or Ollama for now."},
        {R"({"provider":"openrouter","model":"","api_key":"k"})",
         "OpenRouter provider not yet implemented in v0.4 \xE2\x80\x94 coming in v0.4.1. Use "
         "Anthropic, OpenAI, or Ollama for now."},
        {R"({"provider":"anthropic","model":""})", "Anthropic API key not configured."},
        {R"({"provider":"openai","model":"gpt-4o","endpoint":"x"})",
         "OpenAI API key not configured."},
        {R"({"provider":"openai","model":"","api_key":"sk\n"})",
         "OpenAI request failed: builder error"},
    };
    // Each config is fed to both commands, wrapped in the arguments each one needs.
    for (const auto& [config, text] : cases) {
        expect_rejected("ai_chat", R"({"config":)" + config + R"(,"messages":[],"tools":[]})",
                        text);
        expect_rejected("ai_test_connection", R"({"config":)" + config + "}", text);
    }
    // ai_test_connection needs only config, and another key such as messages does not stand in for
    // it.
    expect_rejected("ai_test_connection", R"({"messages":[]})",
                    "invalid args `config` for command `ai_test_connection`: command "
                    "ai_test_connection missing required key config");
}

// Unknown top-level keys such as extra are ignored. The reply gives no call id, so the answer
// numbers calls from ollama-0.
TEST_F(AiCommands, ChatAnswersWithTheResponseObject) {
    FakeService ollama;
    ollama.answer(200, R"({"message":{"role":"assistant","content":"",)"
                       R"("tool_calls":[{"function":{"name":"open","arguments":{"app":"x"}}}]}})");
    auto a = invoke("ai_chat", R"({"config":)" + ollama_config(ollama) +
                                   R"(,"messages":[],"tools":[],"extra":1})");
    ASSERT_TRUE(a.ok) << test::compact(a.value);
    EXPECT_EQ(a.value, js(R"({"text":"","tool_calls":[{"id":"ollama-0","name":"open",)"
                          R"("arguments":{"app":"x"}}],"provider":"ollama","model":"llama3"})"));
    // The page gets the members in declaration order.
    EXPECT_EQ(a.text, R"({"text":"","tool_calls":[{"id":"ollama-0","name":"open",)"
                      R"("arguments":{"app":"x"}}],"provider":"ollama","model":"llama3"})");
    // With no tools the body has no tools member, and its members come out in alphabetical key
    // order.
    EXPECT_EQ(ollama.last().body, R"({"messages":[],"model":"llama3","stream":false})");

    // A non-200 status becomes a rejection that names the status line and quotes the reply body.
    ollama.answer(404, "model not found");
    expect_rejected("ai_chat",
                    R"({"config":)" + ollama_config(ollama) + R"(,"messages":[],"tools":[]})",
                    "Ollama 404 Not Found: model not found");
}

// A bytes payload has no keys, so reading fails at config, the first argument.
TEST_F(AiCommands, ABytesPayloadIsRefusedForTheFirstArgument) {
    auto a = shell_.invoke_bytes("ai_chat");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, json::Value("invalid args `config` for command `ai_chat`: command ai_chat "
                                   "expected a value for key config but the IPC call used a bytes "
                                   "payload"));
}

TEST_F(AiCommands, CallsRunSideBySide) {
    FakeService ollama;
    ollama.answer(200, R"({"message":{"content":"hi"}})");
    // No reply leaves before all four requests have arrived: calls made one after another fail.
    ollama.hold_replies_until(4);
    const std::string args = R"({"config":)" + ollama_config(ollama) + "}";
    std::vector<std::future<shell::Answer>> calls;
    // invoke_async returns a future at once. All four calls start before any get, so they can be
    // in flight together.
    for (int i = 0; i < 4; ++i)
        calls.push_back(shell_.invoke_async("ai_test_connection", js(args)));
    for (auto& call : calls) {
        auto a = call.get();
        EXPECT_TRUE(a.ok) << test::compact(a.value);
        EXPECT_EQ(a.value, json::Value("Connected to ollama / llama3. Sample: hi"));
    }
    // Each call came on its own connection, four in all.
    EXPECT_EQ(ollama.connections(), 4);
}

// The sample is cut at 80 code points, not bytes. 200 ASCII letters keep 80 bytes, 81 four-byte
// characters keep 320 bytes, and exactly 80 of them pass whole. Spaces and newlines are kept as
// sent.
TEST_F(AiCommands, TestConnectionQuotesTheFirst80CodePoints) {
    std::string astral;  // U+1F600, four bytes each
    for (int i = 0; i < 81; ++i)
        astral += "\xF0\x9F\x98\x80";
    const std::pair<std::string, std::string> cases[] = {
        {"ok", "ok"},
        {"", ""},
        {std::string(200, 'a'), std::string(80, 'a')},
        {astral.substr(0, 320), astral.substr(0, 320)},
        {astral, astral.substr(0, 320)},
        {" two\nlines ", " two\nlines "},
    };
    FakeService ollama;
    for (const auto& [answer, sample] : cases) {
        // The reply is built with the JSON writer, so any content is escaped as valid JSON.
        json::Object message{{"content", answer}};
        ollama.answer(200, test::compact(json::Object{{"message", message}}));
        auto a = invoke("ai_test_connection", R"({"config":)" + ollama_config(ollama) + "}");
        ASSERT_TRUE(a.ok) << test::compact(a.value);
        EXPECT_EQ(a.value, json::Value("Connected to ollama / llama3. Sample: " + sample));
    }
    // The probe sends one fixed user message, with the default model and no tools.
    EXPECT_EQ(ollama.last().body,
              R"({"messages":[{"content":"Say 'ok' and nothing else.","role":"user"}],)"
              R"("model":"llama3","stream":false})");
}

}  // namespace
}  // namespace tandrel::ai
