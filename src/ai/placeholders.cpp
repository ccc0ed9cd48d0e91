/*
 * Gives the two unbuilt providers a chat whose operation sends nothing and, once awaited, fails
 * with that provider's fixed text.
 */
#include "ai/placeholders.h"

namespace tandrel::ai {
namespace {

ChatOperation fixed_failure(std::string_view text, std::vector<Message> messages,
                            std::vector<Tool> tools) {
    // The text views a static constant, so capturing the view is enough. The moved lists are never
    // read; the operation just owns them.
    return ChatOperation([text, messages = std::move(messages), tools = std::move(tools)]() {
        return ChatResult(err(std::string(text)));
    });
}

}  // namespace

ChatOperation OpenRouterProvider::chat(std::vector<Message> messages,
                                       std::vector<Tool> tools) const {
    return fixed_failure(kOpenRouterPlaceholder, std::move(messages), std::move(tools));
}

ChatOperation GeminiProvider::chat(std::vector<Message> messages, std::vector<Tool> tools) const {
    return fixed_failure(kGeminiPlaceholder, std::move(messages), std::move(tools));
}

}  // namespace tandrel::ai
