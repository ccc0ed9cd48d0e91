#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ai/keyed_provider.h"

namespace tandrel::ai {

inline constexpr std::uint64_t kAnthropicMaxTokens = 2048;
inline constexpr std::string_view kAnthropicApiVersion = "2023-06-01";
inline constexpr std::string_view kAnthropicBaseUrl = "https://api.anthropic.com";
inline constexpr std::string_view kAnthropicDefaultModel = "claude-sonnet-4-6";

json::Array to_anthropic_tools(const std::vector<Tool>& tools);
// The request body: system messages joined into `system`, the rest in order.
json::Value anthropic_body(const std::string& model, const std::vector<Message>& messages,
                           const std::vector<Tool>& tools);
// Text blocks joined, tool_use blocks in order; anything unusable is skipped.
ChatResponse read_anthropic_reply(const json::Value& reply, const std::string& model);

class AnthropicProvider final : public KeyedProvider {
public:
    AnthropicProvider(std::string api_key, std::string model);
    // Another service address and trust store: for tests only.
    AnthropicProvider(std::string api_key, std::string model, ServiceTarget target);

    ChatOperation chat(std::vector<Message> messages, std::vector<Tool> tools) const override;
    std::string_view name() const override { return "anthropic"; }
    bool is_implemented() const override { return true; }

    // The request the chat sends, exactly as it goes to the client.
    HttpRequest request(const std::vector<Message>& messages, const std::vector<Tool>& tools) const;
    // The whole chat, on the calling thread.
    ChatResult chat_now(const std::vector<Message>& messages, const std::vector<Tool>& tools) const;
};

}  // namespace tandrel::ai
