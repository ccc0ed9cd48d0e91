/*
 * Checks the behaviour of Value itself: copies share nothing with their source, a moved-from array
 * is still a usable empty array, find returns null for absent keys and for non-objects, and
 * numbers compare by their stored form.
 */
#include <gtest/gtest.h>

#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::json {
namespace {

TEST(Value, CopiesAreDeep) {
    Value original = *parse(R"({"a":[1,{"b":"x"}],"c":{}})");
    Value copy = original;
    copy.as_object()["a"].as_array()[1].as_object()["b"] = Value("changed");
    copy.as_object()["c"].as_object()["new"] = true;
    EXPECT_EQ(to_string(original), R"({"a":[1,{"b":"x"}],"c":{}})");
    EXPECT_EQ(to_string(copy), R"({"a":[1,{"b":"changed"}],"c":{"new":true}})");
    EXPECT_FALSE(copy == original);
    copy = original;
    EXPECT_EQ(copy, original);
}

TEST(Value, MovedFromContainerReadsAsEmpty) {
    Value a = *parse("[1,2]");
    Value b = std::move(a);
    EXPECT_EQ(b.as_array().size(), 2u);
    EXPECT_TRUE(a.is_array());  // NOLINT: reading a moved-from value must be safe
    // After the move, a still holds an array, now empty, and push_back works on it.
    EXPECT_TRUE(a.as_array().empty());
    a.as_array().push_back(Value(true));
    EXPECT_EQ(to_string(a), "[true]");
}

TEST(Value, FindAndNumbers) {
    Value v = *parse(R"({"k":-3})");
    ASSERT_NE(v.find("k"), nullptr);
    EXPECT_EQ(v.find("k")->as_number().i, -3);
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(Value::u64(3).find("k"), nullptr);
    // Non-negative integers compare equal whichever constructor made them, but a double never
    // equals an integer, and 0.0 differs from -0.0.
    EXPECT_EQ(Value::i64(5), Value::u64(5));  // non-negative integers have one form
    EXPECT_FALSE(Value::f64(5.0) == Value::u64(5));
    EXPECT_FALSE(Value::f64(0.0) == Value::f64(-0.0));
}

}  // namespace
}  // namespace tandrel::json
