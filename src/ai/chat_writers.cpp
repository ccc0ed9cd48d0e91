/*
 * Serializes a chat outcome in two ways: a streaming form through a json::Writer and a json::Value
 * tree. In the writer form, ChatResponse writes its text, then each tool call through
 * ToolCall::to_json, then provider and model. The compact string form wraps the writer path in a
 * Compact layout and returns the finished text.
 */
#include "ai/chat_types.h"

namespace tandrel::ai {

void ToolCall::to_json(json::Writer& w) const {
    w.begin_object();
    w.key("id");
    w.string(id);
    w.key("name");
    w.string(name);
    w.key("arguments");
    w.value(arguments);
    w.end_object();
}

void ChatResponse::to_json(json::Writer& w) const {
    w.begin_object();
    w.key("text");
    w.string(text);
    w.key("tool_calls");
    w.begin_array();
    for (const auto& call : tool_calls)
        call.to_json(w);
    w.end_array();
    w.key("provider");
    w.string(provider);
    w.key("model");
    w.string(model);
    w.end_object();
}

std::string ChatResponse::to_json() const {
    json::Writer w(json::Layout::Compact);
    to_json(w);
    return std::move(w).take();
}

// The tree form holds the same members as the writer form, but they are listed here in
// alphabetical order, while the writer emits them in field order.
json::Value ChatResponse::to_value() const {
    json::Array calls;
    calls.reserve(tool_calls.size());
    for (const auto& call : tool_calls) {
        calls.emplace_back(
            json::Object{{"arguments", call.arguments}, {"id", call.id}, {"name", call.name}});
    }
    return json::Object{
        {"model", model}, {"provider", provider}, {"text", text}, {"tool_calls", std::move(calls)}};
}

}  // namespace tandrel::ai
