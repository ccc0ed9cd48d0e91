#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai/keyed_provider.h"

namespace tandrel::ai {

inline constexpr std::string_view kOpenAiBaseUrl = "https://api.openai.com";
inline constexpr std::string_view kOpenAiDefaultModel = "gpt-4-turbo";

json::Array to_openai_messages(const std::vector<Message>& messages);
json::Array to_openai_tools(const std::vector<Tool>& tools);
json::Value openai_body(const std::string& model, const std::vector<Message>& messages,
                        const std::vector<Tool>& tools);
// The first choice's message; fails only when there is no such message.
ChatResult read_openai_reply(const json::Value& reply, const std::string& model);

class OpenAiProvider final : public KeyedProvider {
public:
    OpenAiProvider(std::string api_key, std::string model);
    // Another service address and trust store: for tests only.
    OpenAiProvider(std::string api_key, std::string model, ServiceTarget target);

    ChatOperation chat(std::vector<Message> messages, std::vector<Tool> tools) const override;
    std::string_view name() const override { return "openai"; }
    bool is_implemented() const override { return true; }

    // The request the chat sends, exactly as it goes to the client.
    HttpRequest request(const std::vector<Message>& messages, const std::vector<Tool>& tools) const;
    // The whole chat, on the calling thread.
    ChatResult chat_now(const std::vector<Message>& messages, const std::vector<Tool>& tools) const;
};

}  // namespace tandrel::ai
