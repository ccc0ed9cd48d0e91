#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/writer.h"
#include "platform/windows/wide.h"
#include "shell/builtin_dispatch.h"
#include "shell/env_builtin_host.h"
#include "shell/windows/builtins.h"
#include "shell/windows/main_window.h"
#include "shell/windows/shell_env.h"
#include "shell/windows/system_open.h"
#include "shell/windows/web_message.h"
#include "shell/windows/win_hotkeys.h"

namespace tandrel::shell::windows {

WinHotkeyService::PageSink page_sink(ShellEnv& env, std::uint64_t handler) {
    std::uint64_t generation = env.page_generation;
    return [&env, handler, generation](const std::string& text, KeyState state) {
        std::string payload = "{\"shortcut\":" + json::to_string(json::Value(text)) +
                              ",\"state\":\"" +
                              (state == KeyState::Pressed ? "Pressed" : "Released") + "\"}";
        env.post(generation, callback_json(handler, payload));
    };
}

namespace {

json::Value size_json(LONG w, LONG h) {
    json::Object o;
    o.emplace("width", json::Value::u64(static_cast<std::uint64_t>(w < 0 ? 0 : w)));
    o.emplace("height", json::Value::u64(static_cast<std::uint64_t>(h < 0 ? 0 : h)));
    return json::Value(std::move(o));
}

json::Value position_json(LONG x, LONG y) {
    json::Object o;
    o.emplace("x", json::Value::f64(x));
    o.emplace("y", json::Value::f64(y));
    return json::Value(std::move(o));
}

std::optional<json::Value> window_query(ShellEnv& env, std::string_view op) {
    HWND w = env.window.hwnd();
    if (!w) return std::nullopt;
    RECT outer{}, client = env.window.client();
    GetWindowRect(w, &outer);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    LONG style = GetWindowLongW(w, GWL_STYLE);
    const auto& s = env.context.main_window();
    if (op == "scale_factor") return json::Value::f64(env.window.dpi() / 96.0);
    if (op == "inner_size") return size_json(client.right, client.bottom);
    if (op == "outer_size") return size_json(outer.right - outer.left, outer.bottom - outer.top);
    if (op == "inner_position") return position_json(origin.x, origin.y);
    if (op == "outer_position") return position_json(outer.left, outer.top);
    if (op == "is_fullscreen") return json::Value(false);
    if (op == "is_minimized") return json::Value(IsIconic(w) != FALSE);
    if (op == "is_maximized") return json::Value(IsZoomed(w) != FALSE);
    if (op == "is_focused") return json::Value(GetForegroundWindow() == w);
    if (op == "is_decorated") return json::Value((style & WS_CAPTION) != 0);
    if (op == "is_resizable") return json::Value((style & WS_THICKFRAME) != 0);
    if (op == "is_maximizable") return json::Value((style & WS_MAXIMIZEBOX) != 0);
    if (op == "is_minimizable") return json::Value((style & WS_MINIMIZEBOX) != 0);
    if (op == "is_closable") return json::Value(s.closable);
    if (op == "is_visible") return json::Value(IsWindowVisible(w) != FALSE);
    if (op == "is_enabled") return json::Value(IsWindowEnabled(w) != FALSE);
    if (op == "is_always_on_top")
        return json::Value((GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    if (op == "title") {
        wchar_t title[512];
        int n = GetWindowTextW(w, title, 512);
        return json::Value(platform::from_wide(std::wstring_view(title, n > 0 ? n : 0)));
    }
    return std::nullopt;
}

BuiltinResult window_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (op == "list") return json::Value(json::Array{json::Value("main")});
    if (auto v = window_query(env, op)) return std::move(*v);
    if (op == "internal_toggle_maximize") {
        HWND w = env.window.hwnd();
        if (w && (GetWindowLongW(w, GWL_STYLE) & WS_MAXIMIZEBOX))
            ShowWindow(w, IsZoomed(w) ? SW_RESTORE : SW_MAXIMIZE);
        return json::Value();
    }
    return err("window " + std::string(op) + " is not supported on this platform yet (" +
               req.name() + ")");
}

BuiltinResult webview_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (op == "list") {
        json::Object o;
        o.emplace("label", "main");
        o.emplace("windowLabel", "main");
        return json::Value(json::Array{json::Value(std::move(o))});
    }
    if (op == "size") {
        RECT r = env.window.client();
        return size_json(r.right, r.bottom);
    }
    if (op == "position") return position_json(0, 0);
    return err("webview " + std::string(op) + " is not supported on this platform (" + req.name() +
               ")");
}

// The built-in commands' view of this shell.
class WindowsBuiltins : public EnvBuiltinHost<ShellEnv> {
public:
    using EnvBuiltinHost::EnvBuiltinHost;

    BuiltinResult window_command(std::string_view op, const Request& req) override {
        return windows::window_command(env_, op, req);
    }
    BuiltinResult webview_command(std::string_view op, const Request& req) override {
        return windows::webview_command(env_, op, req);
    }
    std::optional<std::filesystem::path> known_directory(std::string_view name) override {
        return windows::known_directory(name);
    }
    // Explicitly wide: a narrow string would go through the ANSI code page.
    std::filesystem::path path_of(const std::string& text) const override {
        return platform::to_wide(text);
    }
    Status open_url(std::string_view url) override { return system_open(url); }
    Status reveal_item(std::string_view path) override { return reveal_in_folder(path); }
};

}  // namespace

void run_builtin(ShellEnv& env, const Request& req) {
    WindowsBuiltins host(env);
    shell::run_builtin(host, req);
}

}  // namespace tandrel::shell::windows
