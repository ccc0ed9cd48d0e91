#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"

namespace tandrel::ai {

// One turn of the conversation, as the page sends it. Read only.
struct Message {
    std::string role;
    std::string content;
    std::optional<std::string> tool_call_id;
    std::optional<std::string> tool_name;

    bool operator==(const Message&) const = default;
    static const json::RecordDesc<Message>& json_record();

    static Result<Message> from_json(const json::Value& v);
    static Result<std::vector<Message>> list_from_json(const json::Value& v);
};

// A tool offered to the model; `parameters` is its input schema, passed on untouched.
struct Tool {
    std::string name;
    std::string description;
    json::Value parameters;

    bool operator==(const Tool&) const = default;
    static const json::RecordDesc<Tool>& json_record();

    static Result<Tool> from_json(const json::Value& v);
    static Result<std::vector<Tool>> list_from_json(const json::Value& v);
};

// A tool call the model asked for. Written only.
struct ToolCall {
    std::string id;
    std::string name;
    json::Value arguments;

    bool operator==(const ToolCall&) const = default;
    static const json::RecordDesc<ToolCall>& json_record();

    void to_json(json::Writer& w) const;
};

// The outcome of one chat. `model` is the provider object's model, never the service's.
struct ChatResponse {
    std::string text;
    std::vector<ToolCall> tool_calls;
    std::string provider;
    std::string model;

    bool operator==(const ChatResponse&) const = default;
    static const json::RecordDesc<ChatResponse>& json_record();

    void to_json(json::Writer& w) const;
    std::string to_json() const;  // compact
};

}  // namespace tandrel::ai
