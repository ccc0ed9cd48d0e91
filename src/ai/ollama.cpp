/*
 * Runs the chat against a local Ollama daemon. Messages are converted with user_for_tool_message,
 * tools reuse the OpenAI function format, and the body asks for a single reply that is not
 * streamed. chat defers to chat_now, which posts the request built from the endpoint and model and
 * maps the reply into a ChatResponse with tool calls numbered by position.
 */
#include "ai/ollama.h"

#include "ai/http_url.h"
#include "ai/openai.h"
#include "ai/wire_parts.h"

namespace tandrel::ai {

json::Array to_ollama_messages(const std::vector<Message>& messages) {
    json::Array out;
    out.reserve(messages.size());
    for (const auto& m : messages)
        out.push_back(user_for_tool_message(m));
    return out;
}

json::Array to_ollama_tools(const std::vector<Tool>& tools) {
    return to_openai_tools(tools);
}

json::Value ollama_body(const std::string& model, const std::vector<Message>& messages,
                        const std::vector<Tool>& tools) {
    json::Object body;
    body.emplace("messages", to_ollama_messages(messages));
    body.emplace("model", model);
    // Streaming is turned off so the reply comes back as one JSON object.
    body.emplace("stream", false);
    // The tools member is left out entirely when no tools are offered.
    if (!tools.empty()) body.emplace("tools", to_ollama_tools(tools));
    return body;
}

std::string ollama_chat_url(std::string_view endpoint) {
    while (!endpoint.empty() && endpoint.back() == '/')
        endpoint.remove_suffix(1);
    return std::string(endpoint) + "/api/chat";
}

ChatResponse read_ollama_reply(const json::Value& reply, const std::string& model) {
    const json::Value message = member_or_empty(reply, "message");
    ChatResponse out{text_member(message, "content"), {}, "ollama", model};
    const json::Value* calls = message.find("tool_calls");
    // A reply without a tool_calls array gives an answer with text only.
    if (calls == nullptr || !calls->is_array()) return out;
    // The daemon's calls carry no id we read: number them by position.
    std::size_t index = 0;
    for (const auto& call : calls->as_array()) {
        const json::Value function = member_or_empty(call, "function");
        // The third call, for example, becomes "ollama-2"; arguments are taken as the daemon sends
        // them, not parsed from text.
        out.tool_calls.push_back({"ollama-" + std::to_string(index++),
                                  text_member(function, "name"),
                                  member_or_empty(function, "arguments")});
    }
    return out;
}

OllamaProvider::OllamaProvider(std::string endpoint, std::string model)
    : endpoint_(std::move(endpoint)),
      model_(model.empty() ? std::string(kOllamaDefaultModel) : std::move(model)) {}

ChatOperation OllamaProvider::chat(std::vector<Message> messages, std::vector<Tool> tools) const {
    return deferred_chat(*this, std::move(messages), std::move(tools));
}

HttpRequest OllamaProvider::request(const std::vector<Message>& messages,
                                    const std::vector<Tool>& tools) const {
    // No headers are given here, so the client adds only its content-type and accept defaults.
    return {ollama_chat_url(endpoint_), {}, body_text(ollama_body(model_, messages, tools))};
}

ChatResult OllamaProvider::chat_now(const std::vector<Message>& messages,
                                    const std::vector<Tool>& tools) const {
    // Empty client options are passed, unlike the OpenAI provider, which passes its target's; the
    // error prefix names the endpoint as shown, without user information.
    auto reply = exchange_json(request(messages, tools), {},
                               {"Ollama", "Ollama request failed (is the daemon running at " +
                                              shown_url(endpoint_) + "?): "});
    if (!reply) return std::move(reply).take_error();
    return read_ollama_reply(*reply, model_);
}

}  // namespace tandrel::ai
