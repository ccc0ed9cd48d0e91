#include "context/url.h"

#include <gtest/gtest.h>

namespace tandrel::context {
namespace {

struct Parsed {
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<std::uint16_t> port;
    const char* path;
};

TEST(Url, ParsesTheFormsThePageAndTheServerUse) {
    const Parsed cases[] = {
        {"http://127.0.0.1:1420/", "http", "127.0.0.1", 1420, "/"},
        {"http://127.0.0.1:1420", "http", "127.0.0.1", 1420, "/"},
        {"HTTP://LocalHost:1420/a/b?x=1#top", "http", "localhost", 1420, "/a/b"},
        {"https://example.com", "https", "example.com", std::nullopt, "/"},
        {"http://[::1]:1420/", "http", "[::1]", 1420, "/"},
        {"tandrel://localhost/index.html", "tandrel", "localhost", std::nullopt, "/index.html"},
        {"mailto:someone@example.com", "mailto", "", std::nullopt, "someone@example.com"},
        {"file:///etc/passwd", "file", "", std::nullopt, "/etc/passwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = parse_url(c.text);
        ASSERT_TRUE(url) << url.error();
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
    }
}

TEST(Url, KeepsQueryAndFragmentApartFromThePath) {
    auto url = parse_url("http://h/p?q=1#f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->query, "q=1");
    EXPECT_EQ(url->fragment, "f");
    EXPECT_EQ(url->to_string(), "http://h/p?q=1#f");
}

// A page can put the UI source's host in front of an "@": the real host follows the "@".
TEST(Url, UserInformationNeverPassesForTheHost) {
    auto url = parse_url("http://127.0.0.1:1420@evil.example/");
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->host, "evil.example");
    EXPECT_EQ(url->port, std::nullopt);

    url = parse_url("http://evil.example\\@127.0.0.1:1420/");
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->host, "evil.example");
}

TEST(Url, RefusesTextThatIsNoAbsoluteUrl) {
    for (const char* text :
         {"", "index.html", "/index.html", "1http://x/", "http:nohost", "http:///path",
          "http://h:99999/", "http://h:12a/", "http://[::1/", "http://ev il/", "http://a<b/"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_url(text));
    }
}

TEST(Url, SameOriginComparesSchemeHostAndEffectivePort) {
    auto base = *parse_url("http://127.0.0.1:1420/");
    struct Case {
        const char* other;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:1420/other/page.html?x", true},
        {"https://127.0.0.1:1420/", false},
        {"http://127.0.0.1:1421/", false},
        {"http://127.0.0.1/", false},
        {"http://localhost:1420/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(same_origin(base, *parse_url(c.other)), c.same);
    }
    EXPECT_TRUE(same_origin(*parse_url("http://a/"), *parse_url("http://a:80/")));
    EXPECT_TRUE(same_origin(*parse_url("https://a/"), *parse_url("https://a:443/x")));
}

}  // namespace
}  // namespace tandrel::context
