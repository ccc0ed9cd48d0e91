/*
 * Routes a built-in command by the group and operation that split_command_name finds in its name,
 * then answers the request. route_builtin hands most groups to their own handler. It answers the
 * window and webview "list" calls itself after check_window_label. Image, menu and tray are
 * refused outright. run_builtin turns the Result into exactly one resolve or one reject on the
 * request.
 */
#include "shell/builtin_dispatch.h"

#include <string>

#include "json/writer.h"
#include "shell/catalogue.h"

namespace tandrel::shell {

namespace {

// Example text: the group name followed by " commands are not supported on this platform".
BuiltinResult unsupported(CommandGroup group) {
    return err(std::string(group_name(group)) + " commands are not supported on this platform");
}

// One window, "main", with one webview of the same label; the scene queries of mobile systems
// have no desktop answer.
BuiltinResult window_group(BuiltinHost& host, std::string_view op, const Request& req) {
    // The label is checked before the operation, so even "list" fails when it names another
    // window.
    if (auto ok = check_window_label(req, "label"); !ok) return std::move(ok).take_error();
    if (op == "list") return json::Value(json::Array{json::Value("main")});
    if (op == "activity_name" || op == "scene_identifier") {
        return err("window " + std::string(op) + " is not supported on this platform");
    }
    return host.window_command(op, req);
}

BuiltinResult webview_group(BuiltinHost& host, std::string_view op, const Request& req) {
    if (auto ok = check_window_label(req, "label"); !ok) return std::move(ok).take_error();
    if (op == "list") {
        json::Object o;
        o.emplace("label", "main");
        o.emplace("windowLabel", "main");
        return json::Value(json::Array{json::Value(std::move(o))});
    }
    return host.webview_command(op, req);
}

}  // namespace

BuiltinResult text_answer(std::string text) {
    return json::Value(std::move(text));
}

Status check_window_label(const Request& req, std::string_view key) {
    const json::Value* label = req.args().find(key);
    // A label that is present must be exactly the string "main". Otherwise the error reads "<key>
    // not found: <value>", using the value's JSON description.
    if (!label || label->is_null()) return {};
    if (!label->is_string() || label->as_string() != "main") {
        return err(std::string(key) + " not found: " + json::describe(*label));
    }
    return {};
}

// The page holds no resources of this shell, so every number is unknown.
BuiltinResult resources_command(std::string_view op, const Request& req) {
    // The only known operation is "close". After reading "rid", it answers with an error in every
    // case.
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
            return window_group(host, name->operation, req);
        case CommandGroup::Webview:
            return webview_group(host, name->operation, req);
        case CommandGroup::Opener:
            return opener_command(host, name->operation, req);
        case CommandGroup::GlobalHotkey:
            return hotkey_command(host, name->operation, req);
        case CommandGroup::Image:
        case CommandGroup::Menu:
        case CommandGroup::Tray:
            return unsupported(name->group);
    }
    // Reached only for an enum value that no case lists.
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
