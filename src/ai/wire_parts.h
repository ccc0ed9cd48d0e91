#pragma once

#include <string>
#include <string_view>

#include "ai/chat_types.h"
#include "json/value.h"

namespace tandrel::ai {

// {content, role}, a "tool" message going out as "user": the form of services that know
// no tool role of their own.
json::Value user_for_tool_message(const Message& m);

// {function: {description, name, parameters}, type: "function"}.
json::Value function_tool(const Tool& t);

// Lenient reply reading: the member as text when it is a string, else "".
std::string text_member(const json::Value& object, std::string_view key);

// A copy of the member, or the empty object when there is none (or `object` is no object).
json::Value member_or_empty(const json::Value& object, std::string_view key);

}  // namespace tandrel::ai
