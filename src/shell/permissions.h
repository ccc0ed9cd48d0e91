#pragma once

// The permission check the shell applies to every call of the page.
//
// Usage in a backend, for each call:
//     auto ok = shell::authorize(context, {name, "main", "main", page_url});
//     if (!ok) reject(ok.error());   // "Command {} not allowed by ACL"
// then, for the URL opener's open-URL operation:
//     auto in_scope = shell::check_open_url(context.permissions.grants, url, program);

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "context/permission_grants.h"
#include "context/url.h"

namespace tandrel::context {
struct AppContext;
}

namespace tandrel::shell {

// Who makes a call: the command name as called, the calling window's and webview's labels,
// and the URL of the calling page.
struct Call {
    std::string_view command;
    std::string_view window;
    std::string_view webview;
    std::string_view page_url;
};

// "Command {name} not allowed by ACL"
std::string not_allowed(std::string_view name);
// "Not allowed to open url {url}" plus " with {program}" when a program is named.
std::string url_not_allowed(std::string_view url, std::optional<std::string_view> program);

// Glob over the whole text: "*" matches any run (also "/"), "?" one byte, all else itself;
// case-sensitive.
bool glob_match(std::string_view pattern, std::string_view text);

// A page is local when it has the UI source's scheme, host and port, or uses the shell's own
// scheme where the shell really serves that scheme (a scheme nothing serves would vouch for
// whatever document is still running while the view heads there). A page URL that does not
// parse is not local.
bool is_local_page(std::string_view page_url, const context::Url& ui_source,
                   bool app_scheme_served = false);

// The permission check of one built-in or plugin call against the grants: denied, allowed,
// origin, then webview patterns or else window patterns.
Status check_command(const context::PermissionGrants& grants, const Call& call,
                     const context::Url& ui_source, bool app_scheme_served = false);

// Every call of the page: the channel command passes; shell commands go through
// check_command; application commands pass from local pages only (unless the grants turn on
// their check). An allowed application command still may be "Command {} not found".
// app_scheme_served: whether the calling shell serves its own scheme (see is_local_page).
Status authorize(const context::AppContext& context, const Call& call,
                 bool app_scheme_served = false);

// The URL opener's scope test for one open-URL call, against the opener's global scope.
Status check_open_url(const context::PermissionGrants& grants, std::string_view url,
                      std::optional<std::string_view> program = std::nullopt);

// The same test against one scope.
Status check_url_scope(const context::GrantScope& scope, std::string_view url,
                       std::optional<std::string_view> program);

}  // namespace tandrel::shell
