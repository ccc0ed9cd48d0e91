/*
 * Decides whether a page may call a command and whether a URL may be opened, from the grants in
 * the application context. authorize lets the channel command through and sends shell commands
 * (and application commands, when the grants ask) through check_command. Other application
 * commands are allowed only from local pages. check_command checks the deny list first, then needs
 * an allow entry with a grant whose origin and webview or window patterns fit the call.
 */
#include "shell/permissions.h"

#include <algorithm>

#include "context/app_context.h"
#include "shell/catalogue.h"

namespace tandrel::shell {

namespace {

using context::CommandGrant;

bool any_match(const std::vector<std::string>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return glob_match(p, text); });
}

bool origin_fits(const CommandGrant& g, bool local, std::string_view page_url) {
    if (g.origin == CommandGrant::Origin::Local) return local;
    // A remote grant never fits a local page, even when its URL pattern would match.
    return !local && glob_match(g.remote_url_pattern, page_url);
}

bool labels_fit(const CommandGrant& g, const Call& call) {
    // Either label list may match; an empty list matches nothing.
    return any_match(g.webviews, call.webview) || any_match(g.windows, call.window);
}

// The "url" text of a scope entry {"url": "<glob>"}, or nullptr for any other entry.
const std::string* url_pattern(const json::Value& entry) {
    if (!entry.is_object()) return nullptr;
    const auto& obj = entry.as_object();
    auto it = obj.find("url");
    if (it == obj.end() || !it->second.is_string()) return nullptr;
    return &it->second.as_string();
}

bool any_url_match(const std::vector<json::Value>& entries, std::string_view url) {
    return std::any_of(entries.begin(), entries.end(), [&](const json::Value& e) {
        const std::string* p = url_pattern(e);
        return p && glob_match(*p, url);
    });
}

}  // namespace

std::string not_allowed(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

std::string url_not_allowed(std::string_view url, std::optional<std::string_view> program) {
    std::string text = "Not allowed to open url " + std::string(url);
    if (program) text += " with " + std::string(*program);
    return text;
}

// Backtracks only to the last "*", so the cost stays linear in pattern times text.
bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    // Example: "a*c" against "abbc". The star records resume=1, and 'c' fails against 'b', so t
    // restarts at 2 and then 3, where 'c' matches and the text ends with the pattern used up.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab"; an empty pattern matches only
    // empty text.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool is_local_page(std::string_view page_url, const context::Url& ui_source,
                   bool app_scheme_served) {
    auto page = context::parse_url(page_url);
    if (!page) return false;
    // A page on the app scheme is local exactly when app_scheme_served is true, whatever ui_source
    // says.
    if (page->scheme == context::kAppScheme) return app_scheme_served;
    return context::same_origin(*page, ui_source);
}

Status check_command(const context::PermissionGrants& grants, const Call& call,
                     const context::Url& ui_source, bool app_scheme_served) {
    // A denial wins over any allow entries for the same command; a command with no allow entry at
    // all gets the same message.
    if (grants.denied.contains(call.command)) return err(not_allowed(call.command));
    auto it = grants.allowed.find(call.command);
    if (it == grants.allowed.end()) return err(not_allowed(call.command));
    bool local = is_local_page(call.page_url, ui_source, app_scheme_served);
    bool fits = std::any_of(it->second.begin(), it->second.end(), [&](const CommandGrant& g) {
        return origin_fits(g, local, call.page_url) && labels_fit(g, call);
    });
    if (!fits) return err(not_allowed(call.command));
    return {};
}

Status authorize(const context::AppContext& context, const Call& call, bool app_scheme_served) {
    if (call.command == kChannelCommand) return {};
    const auto& grants = context.permissions.grants;
    const auto& source = context.description.dev_server_url;
    if (is_shell_command(call.command) || grants.check_app_commands) {
        return check_command(grants, call, source, app_scheme_served);
    }
    // Application commands without their own check pass from any local page and are refused from
    // every other page.
    if (!is_local_page(call.page_url, source, app_scheme_served)) {
        return err(not_allowed(call.command));
    }
    return {};
}

Status check_url_scope(const context::GrantScope& scope, std::string_view url,
                       std::optional<std::string_view> program) {
    // Naming a program always fails the scope test. Without one, the URL must match an allow entry
    // and no deny entry; entries other than {"url": string} never match.
    bool in_scope = !program && any_url_match(scope.allow, url) && !any_url_match(scope.deny, url);
    if (!in_scope) return err(url_not_allowed(url, program));
    return {};
}

Status check_open_url(const context::PermissionGrants& grants, std::string_view url,
                      std::optional<std::string_view> program) {
    auto it = grants.global_scopes.find(group_name(CommandGroup::Opener));
    // If the grants have no opener scope, no URL may be opened.
    if (it == grants.global_scopes.end()) return err(url_not_allowed(url, program));
    return check_url_scope(it->second, url, program);
}

}  // namespace tandrel::shell
