#include "shell/permissions.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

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

// The grants as written out group by group, operation by operation: what the page of window
// main may call, and what it may not.
std::vector<std::string> names(std::string_view group, std::initializer_list<const char*> ops) {
    std::vector<std::string> out;
    for (const char* op : ops)
        out.push_back("shell:" + std::string(group) + "|" + op);
    return out;
}

std::vector<std::string> written_granted() {
    std::vector<std::vector<std::string>> groups = {
        names("app", {"name", "version", "shell_version", "identifier", "package_type",
                      "supports_multiple_windows", "register_listener", "remove_listener"}),
        names("event", {"listen", "unlisten", "emit", "emit_to"}),
        names("image", {"new", "from_bytes", "from_path", "rgba", "size"}),
        names("menu", {"new",
                       "create_default",
                       "append",
                       "prepend",
                       "insert",
                       "remove",
                       "remove_at",
                       "items",
                       "get",
                       "popup",
                       "set_as_app_menu",
                       "set_as_window_menu",
                       "set_as_mac_window_menu",
                       "set_as_mac_help_menu",
                       "text",
                       "set_text",
                       "is_enabled",
                       "set_enabled",
                       "is_checked",
                       "set_checked",
                       "set_accelerator",
                       "set_icon"}),
        names("path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
                       "basename", "is_absolute"}),
        names("resources", {"close"}),
        names("tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                       "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                       "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
        names("webview", {"list", "position", "size", "toggle_devtools"}),
        names("window", {"list",
                         "scale_factor",
                         "inner_position",
                         "outer_position",
                         "inner_size",
                         "outer_size",
                         "is_fullscreen",
                         "is_minimized",
                         "is_maximized",
                         "is_focused",
                         "is_decorated",
                         "is_resizable",
                         "is_maximizable",
                         "is_minimizable",
                         "is_closable",
                         "is_visible",
                         "is_enabled",
                         "is_always_on_top",
                         "title",
                         "current_monitor",
                         "primary_monitor",
                         "monitor_from_point",
                         "available_monitors",
                         "cursor_position",
                         "theme",
                         "activity_name",
                         "scene_identifier",
                         "internal_toggle_maximize"}),
        names("opener", {"open_url", "reveal_item_in_dir"}),
        names("global_hotkey",
              {"register", "unregister", "unregister_all", "is_registered", "register_all"}),
    };
    std::vector<std::string> all;
    for (auto& g : groups)
        all.insert(all.end(), g.begin(), g.end());
    return all;
}

std::vector<std::string> written_refused() {
    std::vector<std::vector<std::string>> groups = {
        names("window", {"create",
                         "close",
                         "destroy",
                         "show",
                         "hide",
                         "center",
                         "maximize",
                         "unmaximize",
                         "minimize",
                         "unminimize",
                         "toggle_maximize",
                         "set_size",
                         "set_min_size",
                         "set_max_size",
                         "set_size_constraints",
                         "set_position",
                         "set_title",
                         "set_focus",
                         "set_focusable",
                         "set_enabled",
                         "set_fullscreen",
                         "set_simple_fullscreen",
                         "set_decorations",
                         "set_shadow",
                         "set_effects",
                         "set_title_bar_style",
                         "set_background_color",
                         "set_icon",
                         "set_overlay_icon",
                         "set_theme",
                         "set_badge_count",
                         "set_badge_label",
                         "set_progress_bar",
                         "set_always_on_top",
                         "set_always_on_bottom",
                         "set_visible_on_all_workspaces",
                         "set_skip_taskbar",
                         "set_content_protected",
                         "set_resizable",
                         "set_maximizable",
                         "set_minimizable",
                         "set_closable",
                         "set_cursor_grab",
                         "set_cursor_icon",
                         "set_cursor_position",
                         "set_cursor_visible",
                         "set_ignore_cursor_events",
                         "start_dragging",
                         "start_resize_dragging",
                         "request_user_attention"}),
        names("webview", {"create", "create_window", "close", "show", "hide", "set_position",
                          "set_size", "set_focus", "set_zoom", "set_background_color",
                          "set_auto_resize", "reparent", "print", "clear_all_browsing_data"}),
        names("app", {"hide", "show", "default_window_icon", "list_data_stores",
                      "remove_data_store", "set_theme", "set_dock_visibility"}),
        names("opener", {"open_path"}),
    };
    std::vector<std::string> all;
    for (auto& g : groups)
        all.insert(all.end(), g.begin(), g.end());
    return all;
}

TEST_F(PermissionCheck, TheWrittenOutGrantsAreExactlyWhatPasses) {
    auto granted = written_granted();
    auto refused = written_refused();
    ASSERT_EQ(granted.size(), 99u);
    ASSERT_EQ(refused.size(), 72u);
    for (const auto& name : granted) {
        auto st = from_main(name);
        EXPECT_TRUE(st) << name << ": " << st.error();
    }
    for (const auto& name : refused) {
        auto st = from_main(name);
        ASSERT_FALSE(st) << name;
        EXPECT_EQ(st.error(), "Command " + name + " not allowed by ACL");
        // Known to the shell: refused by the check, not unknown.
        EXPECT_NE(find_command(name), nullptr) << name;
    }
    // Nothing beyond the written-out grants: the table has no extra entry.
    std::set<std::string> table;
    for (const auto& [name, grants] : ctx.permissions.grants.allowed) {
        table.insert(name);
        EXPECT_EQ(grants.size(), 1u) << name;
    }
    EXPECT_EQ(table, std::set<std::string>(granted.begin(), granted.end()));
    EXPECT_EQ(command_catalogue().size(), granted.size() + refused.size());
}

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

TEST_F(PermissionCheck, LocalPagesAreTheUiSourceAndTheShellSchemeWhereServed) {
    for (const char* page : {"http://127.0.0.1:1420/", "http://127.0.0.1:1420/deep/page.html?x#y",
                             "HTTP://127.0.0.1:1420"}) {
        EXPECT_TRUE(from_main("shell:window|inner_size", page)) << page;
    }
    // Nothing serves the shell's scheme unless the shell says so: a document heading there
    // is still whatever it was.
    const char* own = "tandrel://localhost/index.html";
    EXPECT_FALSE(from_main("shell:window|inner_size", own));
    EXPECT_FALSE(from_main("load_config", own));
    EXPECT_TRUE(authorize(ctx, {"shell:window|inner_size", "main", "main", own}, true));
    EXPECT_TRUE(authorize(ctx, {"load_config", "main", "main", own}, true));
    EXPECT_FALSE(authorize(ctx, {"load_config", "main", "main", "https://example.com/"}, true));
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
