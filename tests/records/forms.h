#pragma once

#include <gtest/gtest.h>

#include <string>

#include "json/parse.h"
#include "json/record.h"

namespace tandrel::testing {

// The error of reading a text as T in the text input form, after checking that the value
// input form fails with the same text, position aside. Empty when both forms read it.
template <class T>
std::string error_in_both_forms(const std::string& text) {
    auto from_text = json::read_text<T>(text);
    auto parsed = json::parse(text);
    if (!parsed.ok()) return "not JSON: " + parsed.error();
    auto from_value = json::read_value<T>(*parsed);
    if (from_text.ok() != from_value.ok()) return "the input forms disagree";
    if (from_text.ok()) {
        EXPECT_EQ(*from_text, *from_value) << text;
        return "";
    }
    const std::string& e = from_text.error();
    EXPECT_EQ(e.substr(0, e.rfind(" at line ")), from_value.error()) << text;
    return e;
}

}  // namespace tandrel::testing
