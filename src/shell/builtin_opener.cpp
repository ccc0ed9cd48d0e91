/*
 * Serves the opener group's two built-in operations. opener_command picks the handler by operation
 * name, and each handler reads its arguments from the request and passes any argument or host
 * error back unchanged. On success each handler answers with an empty JSON value. Only open_url
 * consults the granted permissions before acting.
 */
#include "shell/builtin_args.h"
#include "shell/builtin_dispatch.h"
#include "shell/permissions.h"

namespace tandrel::shell {

namespace {

// Only URLs inside the granted scope, and never with a program the page names.
BuiltinResult open_url(BuiltinHost& host, const Request& req) {
    auto url = req.arg_string("url");
    if (!url) return std::move(url).take_error();
    // An argument error stops the call; when "with" is absent, program stays empty and the scope
    // check receives no program.
    auto with = arg_optional_string(req, "with");
    if (!with) return std::move(with).take_error();
    std::optional<std::string_view> program;
    if (*with) program = **with;
    auto in_scope = check_open_url(host.context().permissions.grants, *url, program);
    if (!in_scope) return std::move(in_scope).take_error();
    if (auto opened = host.open_url(*url); !opened) return std::move(opened).take_error();
    return json::Value();
}

// Takes "paths" (a list) or "path" (one); no scope applies.
BuiltinResult reveal(BuiltinHost& host, const Request& req) {
    std::vector<std::string> paths;
    // Presence of the key alone picks the list form, so a "paths" of the wrong type fails rather
    // than falling back to "path"; an empty list reveals nothing and succeeds.
    if (req.args().find("paths")) {
        auto list = arg_strings(req, "paths");
        if (!list) return std::move(list).take_error();
        paths = std::move(*list);
    } else {
        auto one = req.arg_string("path");
        if (!one) return std::move(one).take_error();
        paths.push_back(std::move(*one));
    }
    // Stops at the first failure, and items before it have already been revealed.
    for (const auto& p : paths) {
        if (auto shown = host.reveal_item(p); !shown) return std::move(shown).take_error();
    }
    return json::Value();
}

}  // namespace

BuiltinResult opener_command(BuiltinHost& host, std::string_view op, const Request& req) {
    if (op == "open_url") return open_url(host, req);
    if (op == "reveal_item_in_dir") return reveal(host, req);
    return err(command_not_found(req.name()));
}

}  // namespace tandrel::shell
