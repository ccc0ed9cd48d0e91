#include "context/semver.h"

#include <gtest/gtest.h>

namespace tandrel::context {
namespace {

SemVer v(const char* text) {
    auto r = parse_semver(text);
    EXPECT_TRUE(r) << text;
    return r ? *r : SemVer{};
}

TEST(SemVer, ParsesTheParts) {
    auto r = parse_semver("0.4.1");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (SemVer{0, 4, 1, "", ""}));
    EXPECT_EQ(r->to_string(), "0.4.1");

    auto full = parse_semver("1.2.3-rc.1+build.5");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (SemVer{1, 2, 3, "rc.1", "build.5"}));
    EXPECT_EQ(full->to_string(), "1.2.3-rc.1+build.5");
}

TEST(SemVer, OrdersByPrecedence) {
    EXPECT_GT(v("0.4.1"), v("0.4.0"));
    EXPECT_LT(v("0.4.1"), v("0.4.2"));
    EXPECT_LT(v("0.4.1"), v("0.5.0"));
    EXPECT_LT(v("0.4.1"), v("1.0.0"));
    EXPECT_LT(v("0.9.0"), v("0.10.0"));  // numbers, not text
    // The chain of the semantic-versioning rules, each before the next.
    const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        EXPECT_LT(v(chain[i]), v(chain[i + 1])) << chain[i] << " < " << chain[i + 1];
    }
}

TEST(SemVer, RefusesMalformedText) {
    for (const char* text :
         {"", "0.4", "0.4.1.0", "v0.4.1", "0.04.1", "0.4.-1", "0.4.1-", "0.4.1+", "0.4.1-a..b",
          "0.4.1-01", "a.b.c", "0.4.1 ", "99999999999999999999.0.0"}) {
        SCOPED_TRACE(text);
        auto r = parse_semver(text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), std::string("invalid semantic version: ") + text);
    }
}

}  // namespace
}  // namespace tandrel::context
