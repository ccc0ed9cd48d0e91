/*
 * Builds the fixed permission grants for window "main". Commands from the shell catalogue are
 * matched against a static declaration table, and each match gets one local grant limited to that
 * window. The table names most groups by their default set and the hot-key group by single
 * operations. declared() does the matching, and resolve_permission_grants() adds the opener's
 * global URL scope from opener_scope().
 */
#include "context/permission_grants.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "shell/catalogue.h"

namespace tandrel::context {

namespace {

using shell::CommandGroup;

// One line of the main window's declaration: a group's default set, or one operation.
struct Declared {
    CommandGroup group;
    std::optional<std::string_view> operation;  // none: the group's default set
};

// Row order does not matter, because declared() only asks whether any row matches.
constexpr Declared kMainWindow[] = {
    {CommandGroup::App, {}},
    {CommandGroup::Event, {}},
    {CommandGroup::Image, {}},
    {CommandGroup::Menu, {}},
    {CommandGroup::Path, {}},
    {CommandGroup::Resources, {}},
    {CommandGroup::Tray, {}},
    {CommandGroup::Webview, {}},
    {CommandGroup::Window, {}},
    {CommandGroup::Opener, {}},
    {CommandGroup::GlobalHotkey, "register"},
    {CommandGroup::GlobalHotkey, "unregister"},
    {CommandGroup::GlobalHotkey, "unregister_all"},
    {CommandGroup::GlobalHotkey, "is_registered"},
    {CommandGroup::GlobalHotkey, "register_all"},
};

constexpr std::string_view kMainLabel = "main";

// The URL opener's default scope: web, mail and telephone links.
constexpr std::string_view kOpenerUrls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

bool declared(const shell::CatalogueEntry& e) {
    return std::any_of(std::begin(kMainWindow), std::end(kMainWindow), [&](const Declared& d) {
        if (d.group != e.group) return false;
        // A row naming an operation matches only that operation, whatever the default set says. A
        // row without one matches each entry of its group flagged as in the default set. For
        // example, GlobalHotkey "register" matches only the entry whose operation is "register".
        return d.operation ? *d.operation == e.operation : e.in_default_set;
    });
}

GrantScope opener_scope() {
    GrantScope scope;
    for (auto url : kOpenerUrls) {
        json::Object entry;
        entry.emplace("url", json::Value(url));
        scope.allow.emplace_back(std::move(entry));
    }
    return scope;
}

}  // namespace

PermissionGrants resolve_permission_grants() {
    PermissionGrants grants;
    CommandGrant local;
    local.windows.emplace_back(kMainLabel);
    for (const auto& entry : shell::command_catalogue()) {
        // Every declared command gets the same single grant: local, window "main", no scope key.
        // Assignment replaces, so a name produced twice still ends with one grant.
        if (declared(entry)) grants.allowed[shell::command_name(entry)] = {local};
    }
    // Only the opener gets a global scope; denied and command_scopes stay empty.
    grants.global_scopes[std::string(shell::group_name(CommandGroup::Opener))] = opener_scope();
    return grants;
}

}  // namespace tandrel::context
