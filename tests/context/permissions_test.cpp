#include "shell/permissions.h"

#include <gtest/gtest.h>

#include "context/app_context.h"
#include "shell/catalogue.h"

namespace tandrel::shell {
namespace {

constexpr const char* kLocalPage = "http://127.0.0.1:1420/";

class PermissionCheck : public ::testing::Test {
protected:
    context::AppContext ctx = context::build_app_context({});

    Status from_main(std::string_view name, std::string_view page = kLocalPage) {
        return authorize(ctx, {name, "main", "main", page});
    }
};

TEST_F(PermissionCheck, EveryGrantedCommandPassesFromTheMainWindow) {
    for (const auto& [name, grants] : ctx.permissions.grants.allowed) {
        auto st = from_main(name);
        EXPECT_TRUE(st) << name << ": " << st.error();
    }
}

TEST_F(PermissionCheck, EveryOtherCatalogueCommandIsRefused) {
    int refused = 0;
    for (const auto& e : command_catalogue()) {
        std::string name = command_name(e);
        if (ctx.permissions.grants.allowed.contains(name)) continue;
        auto st = from_main(name);
        ASSERT_FALSE(st) << name;
        EXPECT_EQ(st.error(), "Command " + name + " not allowed by ACL");
        ++refused;
    }
    EXPECT_EQ(refused, 72);
}

// A name nobody offers is refused by the check, not reported missing.
TEST_F(PermissionCheck, UnknownShellCommandsAreRefusedNotMissing) {
    for (const char* name : {"shell:window|fly", "shell:nogroup|close", "shell:"}) {
        auto st = from_main(name);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error(), std::string("Command ") + name + " not allowed by ACL");
    }
}

// The grants name it though the hot-key service has no such operation: the backend answers
// "Command ... not found" after the check lets it through.
TEST_F(PermissionCheck, HotkeyRegisterAllPassesTheCheck) {
    EXPECT_TRUE(from_main("shell:global_hotkey|register_all"));
    EXPECT_TRUE(from_main("shell:global_hotkey|register"));
}

TEST_F(PermissionCheck, PagesThatAreNotLocalGetNoShellCommand) {
    for (const char* page :
         {"http://127.0.0.1:1421/", "https://127.0.0.1:1420/", "http://localhost:1420/",
          "http://127.0.0.1/", "https://example.com/", "http://127.0.0.1:1420@evil.example/",
          "http://evil.example\\@127.0.0.1:1420/", "file:///tmp/page.html", "about:blank", "",
          "not a url"}) {
        SCOPED_TRACE(page);
        auto st = from_main("shell:window|inner_size", page);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error(), "Command shell:window|inner_size not allowed by ACL");
        EXPECT_FALSE(from_main("shell:event|listen", page));
    }
}

TEST_F(PermissionCheck, LocalPagesAreTheUiSourceAndTheShellScheme) {
    for (const char* page : {"http://127.0.0.1:1420/", "http://127.0.0.1:1420/deep/page.html?x#y",
                             "HTTP://127.0.0.1:1420", "tandrel://localhost/index.html"}) {
        EXPECT_TRUE(from_main("shell:window|inner_size", page)) << page;
    }
}

TEST_F(PermissionCheck, WindowLabelMatchesExactlyAndCaseSensitively) {
    for (const char* window : {"Main", "MAIN", "main2", "mai", " main", "", "settings"}) {
        auto st = authorize(ctx, {"shell:window|inner_size", window, window, kLocalPage});
        EXPECT_FALSE(st) << window;
    }
    EXPECT_TRUE(authorize(ctx, {"shell:window|inner_size", "main", "other", kLocalPage}));
}

TEST_F(PermissionCheck, ApplicationCommandsPassFromLocalPagesOnly) {
    EXPECT_TRUE(from_main("load_config"));
    EXPECT_TRUE(from_main("no_such_command"));  // the dispatch answers "not found"
    auto st = from_main("load_config", "https://example.com/");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "Command load_config not allowed by ACL");
    // The grants do not apply to them: any window label will do.
    EXPECT_TRUE(authorize(ctx, {"save_config", "other", "other", kLocalPage}));
}

TEST_F(PermissionCheck, ChannelCommandIsNeverChecked) {
    EXPECT_TRUE(authorize(ctx, {kChannelCommand, "other", "other", "https://example.com/"}));
}

// Grants beyond the ones this application declares, to show each step of the check.
class CheckSteps : public ::testing::Test {
protected:
    context::PermissionGrants grants;
    context::Url source = *context::parse_url("http://127.0.0.1:1420/");

    static context::CommandGrant grant(std::vector<std::string> windows,
                                       std::vector<std::string> webviews = {}) {
        context::CommandGrant g;
        g.windows = std::move(windows);
        g.webviews = std::move(webviews);
        return g;
    }
    Status check(std::string_view name, std::string_view window, std::string_view webview,
                 std::string_view page = "http://127.0.0.1:1420/") {
        return check_command(grants, {name, window, webview, page}, source);
    }
};

TEST_F(CheckSteps, DeniedWinsOverAllowed) {
    grants.allowed["shell:window|close"] = {grant({"main"})};
    EXPECT_TRUE(check("shell:window|close", "main", "main"));
    grants.denied["shell:window|close"] = {grant({"main"})};
    EXPECT_FALSE(check("shell:window|close", "main", "main"));
}

TEST_F(CheckSteps, WebviewPatternsOrElseWindowPatterns) {
    grants.allowed["x"] = {grant({"main"}, {"panel-*"})};
    EXPECT_TRUE(check("x", "other", "panel-1"));
    EXPECT_TRUE(check("x", "main", "other"));
    EXPECT_FALSE(check("x", "other", "other"));
}

TEST_F(CheckSteps, WindowPatternsAreGlobs) {
    grants.allowed["x"] = {grant({"ma*"})};
    EXPECT_TRUE(check("x", "main2", ""));
    EXPECT_FALSE(check("x", "Main", ""));
}

TEST_F(CheckSteps, RemoteGrantsFitMatchingRemotePagesOnly) {
    context::CommandGrant remote = grant({"main"});
    remote.origin = context::CommandGrant::Origin::Remote;
    remote.remote_url_pattern = "https://trusted.example/*";
    grants.allowed["x"] = {remote};
    EXPECT_TRUE(check("x", "main", "main", "https://trusted.example/app"));
    EXPECT_FALSE(check("x", "main", "main", "https://other.example/app"));
    EXPECT_FALSE(check("x", "main", "main", "http://127.0.0.1:1420/"));  // local page
}

TEST_F(CheckSteps, ApplicationCommandCheckWhenSwitchedOn) {
    context::AppContext ctx = context::build_app_context({});
    ctx.permissions.grants.check_app_commands = true;
    EXPECT_FALSE(authorize(ctx, {"load_config", "main", "main", "http://127.0.0.1:1420/"}));
    ctx.permissions.grants.allowed["load_config"] = {grant({"main"})};
    EXPECT_TRUE(authorize(ctx, {"load_config", "main", "main", "http://127.0.0.1:1420/"}));
}

TEST(Glob, MatchesWholeTextCaseSensitively) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "Main", false},
        {"main", "", false},
        {"", "", true},
        {"*", "", true},
        {"*", "a/b/c", true},
        {"http://*", "http://a/b", true},
        {"http://*", "https://a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"*.html", "a/b.html", true},
        {"**", "x", true},
        {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    }
}

}  // namespace
}  // namespace tandrel::shell
