#include <gtest/gtest.h>

#include "context/permission_grants.h"
#include "shell/permissions.h"

namespace tandrel::shell {
namespace {

TEST(UrlScope, WebMailAndPhoneLinksOpen) {
    auto grants = context::resolve_permission_grants();
    for (const char* url : {"http://example.com", "https://example.com/a?b=c#d",
                            "mailto:someone@example.com", "tel:+441234567", "http://"}) {
        auto st = check_open_url(grants, url);
        EXPECT_TRUE(st) << url << ": " << st.error();
    }
}

TEST(UrlScope, OtherSchemesAreRefused) {
    auto grants = context::resolve_permission_grants();
    for (const char* url :
         {"file:///etc/passwd", "ftp://example.com/x", "javascript:alert(1)", "smb://host/share",
          "HTTPS://example.com", "Mailto:a@b.c", " https://example.com", "", "example.com"}) {
        auto st = check_open_url(grants, url);
        ASSERT_FALSE(st) << url;
        EXPECT_EQ(st.error(), std::string("Not allowed to open url ") + url);
    }
}

TEST(UrlScope, NamingAProgramIsRefusedWithItsName) {
    auto grants = context::resolve_permission_grants();
    auto st = check_open_url(grants, "https://example.com", "firefox");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "Not allowed to open url https://example.com with firefox");
    st = check_open_url(grants, "file:///x", "");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "Not allowed to open url file:///x with ");
}

TEST(UrlScope, DenyEntriesWinAndForeignEntriesAreIgnored) {
    context::GrantScope scope;
    json::Object allow, deny;
    allow.emplace("url", json::Value("https://*"));
    deny.emplace("url", json::Value("https://blocked.example/*"));
    scope.allow = {json::Value("https://*"), json::Value(json::Object{}), json::Value(allow)};
    scope.deny = {json::Value(deny)};
    EXPECT_TRUE(check_url_scope(scope, "https://fine.example/", std::nullopt));
    EXPECT_FALSE(check_url_scope(scope, "https://blocked.example/x", std::nullopt));
    scope.allow.pop_back();  // a bare string or an object without "url" grants nothing
    EXPECT_FALSE(check_url_scope(scope, "https://fine.example/", std::nullopt));
}

}  // namespace
}  // namespace tandrel::shell
