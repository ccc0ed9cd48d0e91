#include "shell/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "context/permission_grants.h"

namespace tandrel::shell {
namespace {

using G = CommandGroup;

std::map<G, int> count_by_group(bool granted) {
    auto grants = context::resolve_permission_grants();
    std::map<G, int> counts;
    for (const auto& e : command_catalogue()) {
        if (grants.allowed.contains(command_name(e)) == granted) ++counts[e.group];
    }
    return counts;
}

TEST(Catalogue, NamesAreUniqueAndRoundTrip) {
    std::set<std::string> seen;
    for (const auto& e : command_catalogue()) {
        std::string name = command_name(e);
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        EXPECT_TRUE(is_shell_command(name));
        EXPECT_EQ(find_command(name), &e) << name;
    }
    EXPECT_EQ(seen.size(), 99u + 72u);
}

TEST(Catalogue, SplitsNamesIntoGroupAndOperation) {
    auto parts = split_command_name("shell:global_hotkey|register");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->group, G::GlobalHotkey);
    EXPECT_EQ(parts->operation, "register");
    for (const char* name : {"load_config", "shell:", "shell:window", "shell:nogroup|close",
                             "Shell:window|close", "window|close"}) {
        EXPECT_FALSE(split_command_name(name)) << name;
    }
    EXPECT_EQ(find_command("shell:window|fly"), nullptr);
    for (std::size_t i = 0; i < kCommandGroupCount; ++i) {
        auto g = static_cast<G>(i);
        EXPECT_EQ(group_from_name(group_name(g)), g);
    }
}

TEST(Grants, GrantedCommandsPerGroup) {
    std::map<G, int> expected = {
        {G::App, 8},     {G::Event, 4},     {G::Image, 5},        {G::Menu, 22},
        {G::Path, 8},    {G::Resources, 1}, {G::Tray, 12},        {G::Webview, 4},
        {G::Window, 28}, {G::Opener, 2},    {G::GlobalHotkey, 5},
    };
    EXPECT_EQ(count_by_group(true), expected);
    EXPECT_EQ(context::resolve_permission_grants().allowed.size(), 99u);
}

TEST(Grants, NotGrantedCommandsPerGroup) {
    std::map<G, int> expected = {{G::App, 7}, {G::Webview, 14}, {G::Window, 50}, {G::Opener, 1}};
    EXPECT_EQ(count_by_group(false), expected);
}

TEST(Grants, EveryGrantIsOneLocalGrantForMain) {
    auto grants = context::resolve_permission_grants();
    context::CommandGrant main;
    main.windows = {"main"};
    for (const auto& [name, list] : grants.allowed) {
        ASSERT_EQ(list.size(), 1u) << name;
        EXPECT_EQ(list[0], main) << name;
        EXPECT_NE(find_command(name), nullptr) << name;
    }
    EXPECT_TRUE(grants.denied.empty());
    EXPECT_TRUE(grants.command_scopes.empty());
    EXPECT_FALSE(grants.check_app_commands);
}

TEST(Grants, OpenerScopeAllowsWebMailAndPhoneLinksInOrder) {
    auto grants = context::resolve_permission_grants();
    ASSERT_EQ(grants.global_scopes.size(), 1u);
    const auto& scope = grants.global_scopes.at("opener");
    ASSERT_EQ(scope.allow.size(), 4u);
    const char* urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& obj = scope.allow[i].as_object();
        ASSERT_EQ(obj.size(), 1u);
        EXPECT_EQ(obj.at("url").as_string(), urls[i]);
    }
    EXPECT_TRUE(scope.deny.empty());
}

// The page reads its window but does not change it; the drag-region maximise toggle and
// the developer tools are the exceptions.
TEST(Grants, ReadsAreGrantedChangesAreNot) {
    auto grants = context::resolve_permission_grants();
    for (const char* name :
         {"shell:window|inner_size", "shell:window|is_maximized", "shell:window|primary_monitor",
          "shell:window|internal_toggle_maximize", "shell:webview|toggle_devtools",
          "shell:event|listen", "shell:opener|open_url", "shell:opener|reveal_item_in_dir",
          "shell:global_hotkey|register", "shell:global_hotkey|register_all"}) {
        EXPECT_TRUE(grants.allowed.contains(name)) << name;
    }
    for (const char* name :
         {"shell:window|close", "shell:window|minimize", "shell:window|set_position",
          "shell:window|set_size", "shell:window|set_title", "shell:window|start_dragging",
          "shell:window|toggle_maximize", "shell:window|create", "shell:webview|create",
          "shell:webview|create_window", "shell:app|default_window_icon",
          "shell:opener|open_path"}) {
        EXPECT_FALSE(grants.allowed.contains(name)) << name;
    }
}

}  // namespace
}  // namespace tandrel::shell
