// Value-form readers of Message and Tool: object or array form, members visited in key order,
// the first missing required member reported in declaration order.
#include <string_view>

#include "ai/chat_types.h"
#include "json/try.h"

namespace tandrel::ai {
namespace {

using json::Value;

// Produces, for example, "invalid type: <description of v>, expected a string".
Error invalid_type(const Value& v, std::string_view expected) {
    return err("invalid type: " + json::describe(v) + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t n, std::string_view expected) {
    return err("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

Status read_text(const Value& v, std::string& out) {
    // out is written only when the value is a string.
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.as_string();
    return {};
}

Status read_optional_text(const Value& v, std::optional<std::string>& out) {
    // JSON null clears the optional; any other value must be a string.
    if (v.is_null()) {
        out.reset();
        return {};
    }
    out.emplace();
    return read_text(v, *out);
}

Status missing(std::string_view key) {
    return err("missing field `" + std::string(key) + "`");
}

// Expectation texts used in type and length error messages.
constexpr std::string_view kMessage = "struct Message";
constexpr std::string_view kMessageLength = "struct Message with 4 elements";
constexpr std::string_view kTool = "struct Tool";
constexpr std::string_view kToolLength = "struct Tool with 3 elements";

Result<Message> message_from_object(const json::Object& o) {
    Message m;
    bool has_role = false, has_content = false;
    // Unknown keys are ignored. Since keys are visited in ascending order, a bad "content" is
    // reported before a bad "role".
    for (const auto& [key, value] : o) {  // ascending key order
        if (key == "content") {
            TANDREL_TRY(read_text(value, m.content));
            has_content = true;
        } else if (key == "role") {
            TANDREL_TRY(read_text(value, m.role));
            has_role = true;
        } else if (key == "tool_call_id") {
            TANDREL_TRY(read_optional_text(value, m.tool_call_id));
        } else if (key == "tool_name") {
            TANDREL_TRY(read_optional_text(value, m.tool_name));
        }
    }
    // Role is checked before content, so when both are missing the error names `role`.
    if (!has_role) return missing("role").take_error();
    if (!has_content) return missing("content").take_error();
    return m;
}

Result<Message> message_from_array(const json::Array& a) {
    Message m;
    // The array form is positional: role, content, then an optional tool_call_id and tool_name.
    // ["user"] gives "invalid length 1, expected struct Message with 4 elements".
    if (a.size() < 1) return invalid_length(a.size(), kMessageLength);
    TANDREL_TRY(read_text(a[0], m.role));
    if (a.size() < 2) return invalid_length(a.size(), kMessageLength);
    TANDREL_TRY(read_text(a[1], m.content));
    if (a.size() > 2) TANDREL_TRY(read_optional_text(a[2], m.tool_call_id));
    if (a.size() > 3) TANDREL_TRY(read_optional_text(a[3], m.tool_name));
    // Elements are read before the upper bound is checked, so a type error in an early element
    // wins over a length error; five elements give "invalid length 5, expected fewer elements in
    // array".
    if (a.size() > 4) return invalid_length(a.size(), "fewer elements in array");
    return m;
}

Result<Tool> tool_from_object(const json::Object& o) {
    Tool t;
    bool has_name = false, has_description = false, has_parameters = false;
    for (const auto& [key, value] : o) {
        if (key == "description") {
            TANDREL_TRY(read_text(value, t.description));
            has_description = true;
        } else if (key == "name") {
            TANDREL_TRY(read_text(value, t.name));
            has_name = true;
        } else if (key == "parameters") {
            // parameters accepts any JSON value and is copied without checks.
            t.parameters = value;
            has_parameters = true;
        }
    }
    // Missing members are reported in the order name, description, parameters.
    if (!has_name) return missing("name").take_error();
    if (!has_description) return missing("description").take_error();
    if (!has_parameters) return missing("parameters").take_error();
    return t;
}

Result<Tool> tool_from_array(const json::Array& a) {
    Tool t;
    // Positional form: name, description, parameters, all three required.
    if (a.size() < 1) return invalid_length(a.size(), kToolLength);
    TANDREL_TRY(read_text(a[0], t.name));
    if (a.size() < 2) return invalid_length(a.size(), kToolLength);
    TANDREL_TRY(read_text(a[1], t.description));
    if (a.size() < 3) return invalid_length(a.size(), kToolLength);
    t.parameters = a[2];
    if (a.size() > 3) return invalid_length(a.size(), "fewer elements in array");
    return t;
}

template <class T>
Result<std::vector<T>> list_from(const Value& v) {
    // Stops at the first bad element and returns its error as it is, with no index added.
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.as_array().size());
    for (const auto& element : v.as_array()) {
        auto item = T::from_json(element);
        if (!item) return std::move(item).take_error();
        out.push_back(std::move(*item));
    }
    return out;
}

}  // namespace

Result<Message> Message::from_json(const Value& v) {
    // Objects are tried first and arrays second; anything else gives "invalid type: ..., expected
    // struct Message".
    if (v.is_object()) return message_from_object(v.as_object());
    if (v.is_array()) return message_from_array(v.as_array());
    return invalid_type(v, kMessage);
}

Result<std::vector<Message>> Message::list_from_json(const Value& v) {
    return list_from<Message>(v);
}

Result<Tool> Tool::from_json(const Value& v) {
    if (v.is_object()) return tool_from_object(v.as_object());
    if (v.is_array()) return tool_from_array(v.as_array());
    return invalid_type(v, kTool);
}

Result<std::vector<Tool>> Tool::list_from_json(const Value& v) {
    return list_from<Tool>(v);
}

}  // namespace tandrel::ai
