#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ai/chat_types.h"
#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::test {

// A JSON text the test wrote itself; a typo fails the test loudly.
inline json::Value js(std::string_view text) {
    auto v = json::parse(text);
    if (!v) {
        ADD_FAILURE() << "bad test JSON: " << v.error() << "\n" << text;
        return {};
    }
    return std::move(*v);
}

inline std::string compact(const json::Value& v) {
    return json::to_string(v);
}

// Tool calls as compact [[id, name, arguments], ...] for one-line comparisons.
inline std::string calls_json(const std::vector<ai::ToolCall>& calls) {
    json::Array out;
    for (const auto& c : calls)
        out.emplace_back(json::Array{c.id, c.name, c.arguments});
    return compact(out);
}

}  // namespace tandrel::test
