/*
 * Small builders for the message and tool shapes several providers send, and lenient readers that
 * turn missing or mistyped reply members into empty values instead of errors.
 */
#include "ai/wire_parts.h"

namespace tandrel::ai {

json::Value user_for_tool_message(const Message& m) {
    json::Object o;
    o.emplace("content", m.content);
    // Only the exact role "tool" is renamed; every other role, such as "assistant", passes through
    // unchanged.
    o.emplace("role", m.role == "tool" ? std::string("user") : m.role);
    return o;
}

json::Value function_tool(const Tool& t) {
    json::Object function;
    function.emplace("description", t.description);
    function.emplace("name", t.name);
    function.emplace("parameters", t.parameters);
    json::Object o;
    o.emplace("function", std::move(function));
    o.emplace("type", "function");
    return o;
}

std::string text_member(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    // A number or null under the key also reads as "", the same as a missing key.
    return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

json::Value member_or_empty(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    // A missing member gives {} rather than null, so callers can go on treating it as an object.
    return v != nullptr ? *v : json::Value(json::Object{});
}

}  // namespace tandrel::ai
