#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace tandrel::test
