#include <string>

#include "json/writer.h"
#include "shell/catalogue.h"
#include "shell/gtk/builtin_env.h"
#include "shell/gtk/page_scripts.h"

namespace tandrel::shell::gtk {

namespace {

BuiltinResult unsupported(CommandGroup group) {
    return err(std::string(group_name(group)) + " commands are not supported on this platform");
}

// The page holds no resources of this shell, so every number is unknown.
BuiltinResult resources_command(std::string_view op, const Request& req) {
    if (op != "close") return err(command_not_found(req.name()));
    auto rid = req.arg("rid");
    if (!rid) return std::move(rid).take_error();
    return err("resource id " + json::to_string(**rid) + " is not held by this page");
}

BuiltinResult route(BuiltinEnv& env, const Request& req) {
    auto name = split_command_name(req.name());
    if (!name) return err(command_not_found(req.name()));
    switch (name->group) {
        case CommandGroup::App:
            return app_command(env, name->operation, req);
        case CommandGroup::Event:
            return event_command(env, name->operation, req);
        case CommandGroup::Path:
            return path_command(env, name->operation, req);
        case CommandGroup::Resources:
            return resources_command(name->operation, req);
        case CommandGroup::Window:
            return window_command(env, name->operation, req);
        case CommandGroup::Webview:
            return webview_command(env, name->operation, req);
        case CommandGroup::Opener:
            return opener_command(env, name->operation, req);
        case CommandGroup::GlobalHotkey:
            return hotkey_command(env, name->operation, req);
        case CommandGroup::Image:
        case CommandGroup::Menu:
        case CommandGroup::Tray:
            return unsupported(name->group);
    }
    return err(command_not_found(req.name()));
}

}  // namespace

BuiltinResult text_answer(std::string text) {
    return json::Value(std::move(text));
}

void BuiltinEnv::callback(std::uint64_t handler, const json::Value& payload) const {
    callback_json(handler, json::to_string(payload));
}

void BuiltinEnv::callback_json(std::uint64_t handler, const std::string& payload_json) const {
    if (!window.view) return;
    // In the bridge's world, which a foreign document that has just replaced the page lacks.
    std::string js = callback_script(handler, payload_json);
    std::string world(kBridgeWorld);
    webkit_web_view_evaluate_javascript(window.view, js.c_str(), -1, world.c_str(), nullptr,
                                        nullptr, nullptr, nullptr);
}

void BuiltinEnv::deliver(std::string_view event, const std::string& payload_json) const {
    const std::string name = json::to_string(json::Value(std::string(event)));
    for (const auto& l : events.listeners(event)) {
        callback_json(l.handler, "{\"event\":" + name + ",\"id\":" + std::to_string(l.event_id) +
                                     ",\"payload\":" + payload_json + "}");
    }
}

void run_builtin(BuiltinEnv& env, const Request& req) {
    auto result = route(env, req);
    if (result) {
        req.resolve(std::move(*result));
    } else {
        req.reject_text(result.error());
    }
}

}  // namespace tandrel::shell::gtk
