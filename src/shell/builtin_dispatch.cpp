#include "shell/builtin_dispatch.h"

#include <string>

#include "json/writer.h"
#include "shell/catalogue.h"

namespace tandrel::shell {

namespace {

BuiltinResult unsupported(CommandGroup group) {
    return err(std::string(group_name(group)) + " commands are not supported on this platform");
}

}  // namespace

BuiltinResult text_answer(std::string text) {
    return json::Value(std::move(text));
}

Status check_window_label(const Request& req, std::string_view key) {
    const json::Value* label = req.args().find(key);
    if (!label || label->is_null()) return {};
    if (!label->is_string() || label->as_string() != "main") {
        return err(std::string(key) + " not found: " + json::describe(*label));
    }
    return {};
}

// The page holds no resources of this shell, so every number is unknown.
BuiltinResult resources_command(std::string_view op, const Request& req) {
    if (op != "close") return err(command_not_found(req.name()));
    auto rid = req.arg("rid");
    if (!rid) return std::move(rid).take_error();
    return err("resource id " + json::to_string(**rid) + " is not held by this page");
}

BuiltinResult route_builtin(BuiltinHost& host, const Request& req) {
    auto name = split_command_name(req.name());
    if (!name) return err(command_not_found(req.name()));
    switch (name->group) {
        case CommandGroup::App:
            return app_command(host, name->operation, req);
        case CommandGroup::Event:
            return event_command(host, name->operation, req);
        case CommandGroup::Path:
            return path_command(host, name->operation, req);
        case CommandGroup::Resources:
            return resources_command(name->operation, req);
        case CommandGroup::Window:
            if (auto ok = check_window_label(req, "label"); !ok) return std::move(ok).take_error();
            return host.window_command(name->operation, req);
        case CommandGroup::Webview:
            if (auto ok = check_window_label(req, "label"); !ok) return std::move(ok).take_error();
            return host.webview_command(name->operation, req);
        case CommandGroup::Opener:
            return opener_command(host, name->operation, req);
        case CommandGroup::GlobalHotkey:
            return hotkey_command(host, name->operation, req);
        case CommandGroup::Image:
        case CommandGroup::Menu:
        case CommandGroup::Tray:
            return unsupported(name->group);
    }
    return err(command_not_found(req.name()));
}

void run_builtin(BuiltinHost& host, const Request& req) {
    auto result = route_builtin(host, req);
    if (result) {
        req.resolve(std::move(*result));
    } else {
        req.reject_text(result.error());
    }
}

}  // namespace tandrel::shell
