/*
 * Builds Anthropic Messages API requests from the provider-neutral Message and Tool lists and
 * reads replies back into a ChatResponse. anthropic_body moves system messages into one joined
 * system string and converts the rest with user_for_tool_message. request adds the key and version
 * headers and the /v1/messages path, and chat_now sends it with exchange_json and parses the
 * reply. chat hands the same work to deferred_chat.
 */
#include "ai/anthropic.h"

#include "ai/wire_parts.h"

namespace tandrel::ai {

json::Array to_anthropic_tools(const std::vector<Tool>& tools) {
    json::Array out;
    out.reserve(tools.size());
    for (const auto& t : tools) {
        json::Object o;
        o.emplace("description", t.description);
        // The tool's parameters schema is sent unchanged as input_schema.
        o.emplace("input_schema", t.parameters);
        o.emplace("name", t.name);
        out.emplace_back(std::move(o));
    }
    return out;
}

json::Value anthropic_body(const std::string& model, const std::vector<Message>& messages,
                           const std::vector<Tool>& tools) {
    std::string system;
    json::Array wire;
    for (const auto& m : messages) {
        // System messages are gathered wherever they appear and joined with '\n', for example "A"
        // and "B" become "A\nB"; the others keep their relative order.
        if (m.role != "system") {
            wire.push_back(user_for_tool_message(m));
            continue;
        }
        // Because the separator is added only after non-empty text, an empty first system message
        // leaves no stray newline: "" then "B" gives "B".
        if (!system.empty()) system += '\n';
        system += m.content;
    }
    json::Object body;
    body.emplace("max_tokens", json::Value::u64(kAnthropicMaxTokens));
    body.emplace("messages", std::move(wire));
    body.emplace("model", model);
    // system is left out entirely when no system message contributed any text.
    if (!system.empty()) body.emplace("system", std::move(system));
    if (!tools.empty()) body.emplace("tools", to_anthropic_tools(tools));
    return body;
}

ChatResponse read_anthropic_reply(const json::Value& reply, const std::string& model) {
    // The model recorded is the configured one, not anything reported in the reply.
    ChatResponse out{"", {}, "anthropic", model};
    const json::Value* content = reply.find("content");
    // A reply without a content array gives an empty response rather than an error.
    if (content == nullptr || !content->is_array()) return out;
    for (const auto& block : content->as_array()) {
        const std::string type = text_member(block, "type");
        if (type == "text") {
            out.text += text_member(block, "text");
        } else if (type == "tool_use") {
            out.tool_calls.push_back({text_member(block, "id"), text_member(block, "name"),
                                      member_or_empty(block, "input")});
        }
    }
    return out;
}

AnthropicProvider::AnthropicProvider(std::string api_key, std::string model)
    : AnthropicProvider(std::move(api_key), std::move(model),
                        ServiceTarget{std::string(kAnthropicBaseUrl), {}}) {}

AnthropicProvider::AnthropicProvider(std::string api_key, std::string model, ServiceTarget target)
    : KeyedProvider(std::move(api_key), std::move(model), kAnthropicDefaultModel,
                    std::move(target)) {}

ChatOperation AnthropicProvider::chat(std::vector<Message> messages,
                                      std::vector<Tool> tools) const {
    return deferred_chat(*this, std::move(messages), std::move(tools));
}

HttpRequest AnthropicProvider::request(const std::vector<Message>& messages,
                                       const std::vector<Tool>& tools) const {
    return {target_.base_url + "/v1/messages",
            {{"x-api-key", api_key_},
             {"anthropic-version", std::string(kAnthropicApiVersion)},
             {"content-type", "application/json"}},
            body_text(anthropic_body(model_, messages, tools))};
}

ChatResult AnthropicProvider::chat_now(const std::vector<Message>& messages,
                                       const std::vector<Tool>& tools) const {
    // An empty key fails before any request is built or sent.
    if (api_key_.empty()) return err("Anthropic API key not configured.");
    auto reply = exchange_json(request(messages, tools), target_.http,
                               {"Anthropic", "Anthropic request failed: "});
    if (!reply) return std::move(reply).take_error();
    return read_anthropic_reply(*reply, model_);
}

}  // namespace tandrel::ai
