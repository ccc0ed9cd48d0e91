#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai/provider.h"
#include "ai/service.h"

namespace tandrel::ai {

inline constexpr std::string_view kOllamaDefaultModel = "llama3";

json::Array to_ollama_messages(const std::vector<Message>& messages);
json::Array to_ollama_tools(const std::vector<Tool>& tools);
json::Value ollama_body(const std::string& model, const std::vector<Message>& messages,
                        const std::vector<Tool>& tools);
// The endpoint without its trailing slashes, then "/api/chat".
std::string ollama_chat_url(std::string_view endpoint);
// Never fails: a reply without a usable message is an empty answer.
ChatResponse read_ollama_reply(const json::Value& reply, const std::string& model);

class OllamaProvider final : public AiProvider {
public:
    OllamaProvider(std::string endpoint, std::string model);

    ChatOperation chat(std::vector<Message> messages, std::vector<Tool> tools) const override;
    std::string_view name() const override { return "ollama"; }
    bool is_implemented() const override { return true; }

    const std::string& endpoint() const { return endpoint_; }
    const std::string& model() const { return model_; }

    // The request the chat sends, exactly as it goes to the client.
    HttpRequest request(const std::vector<Message>& messages, const std::vector<Tool>& tools) const;
    // The whole chat, on the calling thread.
    ChatResult chat_now(const std::vector<Message>& messages, const std::vector<Tool>& tools) const;

private:
    std::string endpoint_;
    std::string model_;
};

}  // namespace tandrel::ai
