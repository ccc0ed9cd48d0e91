// The JSON forms of the chat records, described once for reading and writing.
#include "ai/chat_types.h"

namespace tandrel::ai {
namespace {

using json::defaulted;
using json::required;

// role and content must be present, while the two defaulted members may be absent; the entries
// follow the positional order role, content, tool_call_id, tool_name.
const json::Field<Message> kMessage[] = {
    required<&Message::role>("role"),
    required<&Message::content>("content"),
    defaulted<&Message::tool_call_id>("tool_call_id"),
    defaulted<&Message::tool_name>("tool_name"),
};

// All three members are required, in the order name, description, parameters.
const json::Field<Tool> kTool[] = {
    required<&Tool::name>("name"),
    required<&Tool::description>("description"),
    required<&Tool::parameters>("parameters"),
};

// Written only: no array form.
const json::Field<ToolCall> kToolCall[] = {
    required<&ToolCall::id>("id"),
    required<&ToolCall::name>("name"),
    required<&ToolCall::arguments>("arguments"),
};

// Every member is required and always written.
const json::Field<ChatResponse> kChatResponse[] = {
    required<&ChatResponse::text>("text"),
    required<&ChatResponse::tool_calls>("tool_calls"),
    required<&ChatResponse::provider>("provider"),
    required<&ChatResponse::model>("model"),
};

}  // namespace

const json::RecordDesc<Message>& Message::json_record() {
    // Built once, on the first call, as a function-local static. The third text is the
    // expected-length message for the array form.
    static const json::RecordDesc<Message> d{"struct Message", kMessage,
                                             "struct Message with 4 elements"};
    return d;
}

const json::RecordDesc<Tool>& Tool::json_record() {
    static const json::RecordDesc<Tool> d{"struct Tool", kTool, "struct Tool with 3 elements"};
    return d;
}

const json::RecordDesc<ToolCall>& ToolCall::json_record() {
    // No expected-length text is given, matching the missing array form.
    static const json::RecordDesc<ToolCall> d{"struct ToolCall", kToolCall};
    return d;
}

const json::RecordDesc<ChatResponse>& ChatResponse::json_record() {
    static const json::RecordDesc<ChatResponse> d{"struct ChatResponse", kChatResponse};
    return d;
}

// Reads through the record description above, in either object or array form.
Result<Message> Message::from_json(const json::Value& v) {
    return json::read_value<Message>(v);
}

Result<std::vector<Message>> Message::list_from_json(const json::Value& v) {
    return json::read_value<std::vector<Message>>(v);
}

Result<Tool> Tool::from_json(const json::Value& v) {
    return json::read_value<Tool>(v);
}

Result<std::vector<Tool>> Tool::list_from_json(const json::Value& v) {
    return json::read_value<std::vector<Tool>>(v);
}

// Writes into a writer the caller supplies, so the record can be nested in larger output.
void ToolCall::to_json(json::Writer& w) const {
    json::write(w, *this);
}

void ChatResponse::to_json(json::Writer& w) const {
    json::write(w, *this);
}

// Standalone compact text of the whole response.
std::string ChatResponse::to_json() const {
    return json::write_text(*this, json::Layout::Compact);
}

}  // namespace tandrel::ai
