#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "context/app_context.h"
#include "json/value.h"
#include "shell/app.h"
#include "shell/gtk/event_registry.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/x11_hotkeys.h"
#include "shell/request.h"

namespace tandrel::shell::gtk {

// What the built-in commands work on. Main thread only.
struct BuiltinEnv {
    App& app;
    const context::AppContext& context;
    MainWindow window;
    X11HotkeyService& hotkeys;
    EventRegistry events;
    std::uint64_t page_generation = 0;  // bumped by every document the window loads

    // Calls the page's callback `handler` with payload (dropped when the view is gone).
    void callback(std::uint64_t handler, const json::Value& payload) const;
    void callback_json(std::uint64_t handler, const std::string& payload_json) const;
    // Delivers event, its payload in compact JSON text, to every listener of the current page.
    void deliver(std::string_view event, const std::string& payload_json) const;
};

// A built-in group's answer to one call.
using BuiltinResult = Result<json::Value>;

// A text answer. Kept out of line: GCC 12 warns falsely about the inlined destructor of the
// temporary json::Value otherwise.
BuiltinResult text_answer(std::string text);

BuiltinResult app_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult event_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult path_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult window_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult webview_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult opener_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult hotkey_command(BuiltinEnv& env, std::string_view op, const Request& req);

// Runs an allowed built-in or plugin command and answers its request.
void run_builtin(BuiltinEnv& env, const Request& req);

}  // namespace tandrel::shell::gtk
