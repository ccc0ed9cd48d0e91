#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"

namespace tandrel::context {

// One grant of one built-in or plugin command.
struct CommandGrant {
    enum class Origin : std::uint8_t { Local, Remote };
    Origin origin = Origin::Local;
    std::string remote_url_pattern;      // glob over the page URL; Remote only
    std::vector<std::string> windows;    // glob patterns over window labels
    std::vector<std::string> webviews;   // glob patterns over webview labels
    std::optional<std::uint64_t> scope;  // key into PermissionGrants::command_scopes

    bool operator==(const CommandGrant&) const = default;
};

// Allow and deny entries of a plugin's scope, as JSON values (the URL opener's are
// objects {"url": "<glob>"}).
struct GrantScope {
    std::vector<json::Value> allow;
    std::vector<json::Value> deny;

    bool operator==(const GrantScope&) const = default;
};

// What the page may call, resolved once at start-up and constant afterwards.
struct PermissionGrants {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<std::uint64_t, GrantScope> command_scopes;
    std::map<std::string, GrantScope, std::less<>> global_scopes;  // by group name
    bool check_app_commands = false;

    bool operator==(const PermissionGrants&) const = default;
};

// The grants of window "main": the default sets of the shell's built-in groups and of the
// URL opener, and the hot-key plugin's operations one by one.
PermissionGrants resolve_permission_grants();

}  // namespace tandrel::context
