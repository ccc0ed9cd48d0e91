/*
 * Maps the configured provider name to a provider object. Three of the providers talk to services,
 * and two are placeholders whose chats always fail. Any other name comes back as an error. Each
 * provider gets the configured key and model, except Ollama, which takes an endpoint instead of a
 * key.
 */
#include "ai/provider.h"

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/placeholders.h"

namespace tandrel::ai {

Result<std::unique_ptr<AiProvider>> create_provider(const config::AiConfig& config) {
    const std::string& key = config.provider;  // exact bytes: no case folding, no trimming
    std::unique_ptr<AiProvider> p;
    if (key == "anthropic") {
        p = std::make_unique<AnthropicProvider>(config.api_key, config.model);
    } else if (key == "openai") {
        p = std::make_unique<OpenAiProvider>(config.api_key, config.model);
    } else if (key == "ollama") {
        // An empty endpoint falls back to the local default address; any other value is passed on
        // as given.
        p = std::make_unique<OllamaProvider>(
            config.endpoint.empty() ? std::string(kOllamaDefaultEndpoint) : config.endpoint,
            config.model);
    } else if (key == "openrouter") {
        // The placeholders have no constructor taking arguments, so their fields are filled one by
        // one.
        auto r = std::make_unique<OpenRouterProvider>();
        r->api_key = config.api_key;
        r->model = config.model;
        p = std::move(r);
    } else if (key == "gemini") {
        auto g = std::make_unique<GeminiProvider>();
        g->api_key = config.api_key;
        g->model = config.model;
        p = std::move(g);
    } else {
        // Matching is exact, so "OpenAI" ends here as "Unknown AI provider: OpenAI".
        return err("Unknown AI provider: " + key);
    }
    return p;
}

}  // namespace tandrel::ai
