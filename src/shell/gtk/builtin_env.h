#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "context/app_context.h"
#include "json/value.h"
#include "shell/app.h"
#include "shell/builtin_host.h"
#include "shell/event_registry.h"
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

// The GTK halves of the built-in groups; the shared rules are in shell/builtin_dispatch.h.
BuiltinResult window_command(BuiltinEnv& env, std::string_view op, const Request& req);
BuiltinResult webview_command(BuiltinEnv& env, std::string_view op, const Request& req);
// The plain well-known folders of the XDG desktop.
std::optional<std::filesystem::path> known_directory(std::string_view name);
// Presses of the page's hot keys go to the callback handler, while that page is still shown.
X11HotkeyService::PageSink page_sink(BuiltinEnv& env, std::uint64_t handler);

// Runs an allowed built-in or plugin command and answers its request.
void run_builtin(BuiltinEnv& env, const Request& req);

}  // namespace tandrel::shell::gtk
