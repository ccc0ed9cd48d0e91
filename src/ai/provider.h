#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat_types.h"
#include "common/result.h"
#include "config/records.h"

namespace tandrel::ai {

using ChatResult = Result<ChatResponse>;

// A chat not yet run: creating it does no work; await() runs it on the calling thread (each
// command task has a thread of its own) and is called once.
class ChatOperation {
public:
    explicit ChatOperation(std::function<ChatResult()> work) : work_(std::move(work)) {}
    ChatResult await() { return work_(); }

private:
    std::function<ChatResult()> work_;
};

// One provider object per command call. The provider must outlive the operations it made.
class AiProvider {
public:
    virtual ~AiProvider() = default;
    virtual ChatOperation chat(std::vector<Message> messages, std::vector<Tool> tools) const = 0;
    virtual std::string_view name() const = 0;
    virtual bool is_implemented() const = 0;
};

// The operation of a provider whose chat is one blocking call, chat_now(messages, tools): it
// owns the two lists and does nothing until awaited.
template <class P>
ChatOperation deferred_chat(const P& provider, std::vector<Message> messages,
                            std::vector<Tool> tools) {
    return ChatOperation([&provider, messages = std::move(messages), tools = std::move(tools)] {
        return provider.chat_now(messages, tools);
    });
}

inline constexpr std::string_view kOllamaDefaultEndpoint = "http://127.0.0.1:11434";

// Builds the provider named by `provider`, or "Unknown AI provider: {}".
Result<std::unique_ptr<AiProvider>> create_provider(const config::AiConfig& config);

}  // namespace tandrel::ai
