/*
 * Checks create_provider, which maps an exact provider key to a concrete provider type and applies
 * a default model or endpoint only when that member is empty. The tests cast down to each type to
 * read its members and the URL its request would use, without sending anything. The two
 * placeholder types keep their model and key, and their chat fails with fixed texts.
 */
#include <gtest/gtest.h>

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/placeholders.h"
#include "ai/provider.h"

namespace tandrel::ai {
namespace {

// Records a failed creation as a test failure and returns null in its place.
std::unique_ptr<AiProvider> make(std::string provider, std::string model = "",
                                 std::string api_key = "", std::string endpoint = "") {
    auto p = create_provider(
        {std::move(provider), std::move(model), std::move(api_key), std::move(endpoint)});
    if (!p) {
        ADD_FAILURE() << p.error();
        return nullptr;
    }
    return std::move(*p);
}

// Keys must match exactly: a change of case, a surrounding space or an unknown name all fail. The
// error repeats the key unchanged, even when it is empty.
TEST(CreateProvider, UnknownKeysAreRefusedUnchanged) {
    for (std::string key : {"", "Anthropic", "OPENAI", " openai", "openai ", "Ollama", "mistral"}) {
        auto p = create_provider({key, "m", "k", ""});
        ASSERT_FALSE(p) << key;
        EXPECT_EQ(p.error(), "Unknown AI provider: " + key);
    }
}

TEST(CreateProvider, DefaultModelsAndMembers) {
    auto made = make("anthropic", "", "k1");
    auto* a = dynamic_cast<AnthropicProvider*>(made.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->model(), "claude-sonnet-4-6");
    EXPECT_EQ(a->api_key(), "k1");
    EXPECT_EQ(a->name(), "anthropic");

    auto o = make("openai", " ");
    auto* openai = dynamic_cast<OpenAiProvider*>(o.get());
    ASSERT_NE(openai, nullptr);
    EXPECT_EQ(openai->model(), " ");  // blanks are a model name, not an empty one
    EXPECT_EQ(make("openai")->name(), "openai");
    // Only an empty model is replaced by the default.
    EXPECT_EQ(dynamic_cast<OpenAiProvider*>(make("openai").get())->model(), "gpt-4-turbo");

    auto l = make("ollama");
    auto* ollama = dynamic_cast<OllamaProvider*>(l.get());
    ASSERT_NE(ollama, nullptr);
    EXPECT_EQ(ollama->endpoint(), "http://127.0.0.1:11434");
    EXPECT_EQ(ollama->model(), "llama3");
    // A blank endpoint is kept as given too, and ollama is created without an API key.
    auto blank = make("ollama", "mistral", "", " ");
    EXPECT_EQ(dynamic_cast<OllamaProvider*>(blank.get())->endpoint(), " ");
    EXPECT_EQ(dynamic_cast<OllamaProvider*>(blank.get())->model(), "mistral");
}

// Written out here, so a slip in a host name or path fails.
TEST(CreateProvider, RequestsGoToTheServicesOwnAddresses) {
    // request builds the outgoing request without sending it. The hosted services use https, while
    // the local default uses plain http on port 11434.
    auto a = make("anthropic", "", "k");
    EXPECT_EQ(dynamic_cast<AnthropicProvider*>(a.get())->request({}, {}).url,
              "https://api.anthropic.com/v1/messages");
    auto o = make("openai", "", "k");
    EXPECT_EQ(dynamic_cast<OpenAiProvider*>(o.get())->request({}, {}).url,
              "https://api.openai.com/v1/chat/completions");
    auto l = make("ollama");
    EXPECT_EQ(dynamic_cast<OllamaProvider*>(l.get())->request({}, {}).url,
              "http://127.0.0.1:11434/api/chat");
}

TEST(CreateProvider, PlaceholdersKeepTheirModelAndFailWithFixedTexts) {
    // The placeholder exposes model and api_key as plain members and reports itself as not
    // implemented.
    auto r = make("openrouter", "", "key");
    auto* router = dynamic_cast<OpenRouterProvider*>(r.get());
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->model, "");
    EXPECT_EQ(router->api_key, "key");
    EXPECT_FALSE(router->is_implemented());
    EXPECT_EQ(router->chat({{"user", "hi", {}, {}}}, {}).await().error(),
              "OpenRouter provider not yet implemented in v0.4 \xE2\x80\x94 coming in v0.4.1. "
              "Use Anthropic, OpenAI, or Ollama for now.");
    // The constant's byte length is checked as well as the returned text, so any edit to the
    // constant shows up here.
    EXPECT_EQ(kOpenRouterPlaceholder.size(), 111u);

    // gemini is created without an API key, and the given model is kept.
    auto g = make("gemini", "gemini-pro");
    EXPECT_EQ(dynamic_cast<GeminiProvider*>(g.get())->model, "gemini-pro");
    EXPECT_EQ(g->name(), "gemini");
    EXPECT_FALSE(g->is_implemented());
    EXPECT_EQ(g->chat({}, {}).await().error(),
              "Gemini provider not yet implemented in v0.4 \xE2\x80\x94 coming in v0.4.1. "
              "Use Anthropic, OpenAI, or Ollama for now.");
    EXPECT_EQ(kGeminiPlaceholder.size(), 107u);
}

}  // namespace
}  // namespace tandrel::ai
