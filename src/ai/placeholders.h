#pragma once

#include <string>
#include <string_view>

#include "ai/provider.h"

namespace tandrel::ai {

inline constexpr std::string_view kOpenRouterPlaceholder =
    "OpenRouter provider not yet implemented in v0.4 \u2014 coming in v0.4.1. Use Anthropic, "
    "OpenAI, or Ollama for now.";
inline constexpr std::string_view kGeminiPlaceholder =
    "Gemini provider not yet implemented in v0.4 \u2014 coming in v0.4.1. Use Anthropic, OpenAI, "
    "or Ollama for now.";

// Recognised providers that are not built yet: chat sends nothing and fails with a fixed text.
// The key is held but never sent.
struct OpenRouterProvider final : AiProvider {
    std::string api_key;
    std::string model;

    ChatOperation chat(std::vector<Message> messages, std::vector<Tool> tools) const override;
    std::string_view name() const override { return "openrouter"; }
    bool is_implemented() const override { return false; }
};

struct GeminiProvider final : AiProvider {
    std::string api_key;
    std::string model;

    ChatOperation chat(std::vector<Message> messages, std::vector<Tool> tools) const override;
    std::string_view name() const override { return "gemini"; }
    bool is_implemented() const override { return false; }
};

}  // namespace tandrel::ai
