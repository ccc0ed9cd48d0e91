/*
 * Answers the "app" command group. Package name, version, shell version and identifier come from
 * the application context as text. Package type and multi-window support get fixed answers.
 * Listener calls go to the page's event registry with names prefixed "app:".
 */
#include "shell/builtin_args.h"
#include "shell/builtin_dispatch.h"

namespace tandrel::shell {

namespace {

// Application events ("app:<name>") share the page's listener registry.
BuiltinResult register_listener(BuiltinHost& host, const Request& req) {
    auto event = req.arg_string("event");
    if (!event) return std::move(event).take_error();
    auto handler = arg_u64(req, "handler");
    if (!handler) return std::move(handler).take_error();
    // The answer is the registry's listener id, which the page later passes back as "id" to remove
    // it.
    return json::Value::u64(host.events().listen("app:" + *event, *handler));
}

BuiltinResult remove_listener(BuiltinHost& host, const Request& req) {
    auto event = req.arg_string("event");
    if (!event) return std::move(event).take_error();
    auto id = arg_u64(req, "id");
    if (!id) return std::move(id).take_error();
    // The removal result is ignored, so an unknown id still answers null.
    host.events().unlisten("app:" + *event, *id);
    return json::Value();
}

}  // namespace

BuiltinResult app_command(BuiltinHost& host, std::string_view op, const Request& req) {
    const auto& ctx = host.context();
    if (op == "name") return text_answer(ctx.package.name);
    if (op == "version") return text_answer(ctx.package.version.to_string());
    if (op == "shell_version") return text_answer(ctx.description.version);
    if (op == "identifier") return text_answer(ctx.description.identifier);
    if (op == "package_type") return json::Value();  // a plain build, not an installed package
    // One window, and the shell refuses to make another.
    if (op == "supports_multiple_windows") return json::Value(false);
    if (op == "register_listener") return register_listener(host, req);
    if (op == "remove_listener") return remove_listener(host, req);
    // Unknown operations report the full command name, not just the operation.
    return err(command_not_found(req.name()));
}

}  // namespace tandrel::shell
