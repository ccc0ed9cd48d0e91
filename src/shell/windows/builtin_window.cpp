/*
 * Answers the page's window, monitor and webview queries from the Win32 state of the main window.
 * window_command tries the window queries first, then the monitor ones, then the cursor, the theme
 * and the maximize toggle, and reports any other name as unsupported. Monitors are read in
 * physical pixels, with each one's scale factor taken from its effective DPI.
 */
#include <windows.h>
// After windows.h.
#include <shellscalingapi.h>

#include <optional>
#include <string>

#include "platform/windows/wide.h"
#include "shell/builtin_args.h"
#include "shell/windows/builtins.h"
#include "shell/windows/main_window.h"
#include "shell/windows/shell_env.h"

namespace tandrel::shell::windows {

namespace {

PixelRect pixels(const RECT& r) {
    return {static_cast<double>(r.left), static_cast<double>(r.top),
            static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
}

// The scale factor is effective DPI over 96, so 144 DPI gives 1.5; when the DPI cannot be read it
// keeps MonitorInfo's default. A null or unreadable monitor gives nullopt.
std::optional<MonitorInfo> monitor_info(HMONITOR m) {
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof(mi);
    if (!m || !GetMonitorInfoW(m, &mi)) return std::nullopt;
    MonitorInfo info;
    info.name = platform::from_wide(mi.szDevice);
    info.bounds = pixels(mi.rcMonitor);
    info.work_area = pixels(mi.rcWork);
    UINT dpi_x = 0, dpi_y = 0;
    if (SUCCEEDED(GetDpiForMonitor(m, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x > 0) {
        info.scale_factor = dpi_x / 96.0;
    }
    return info;
}

// The LPARAM carries the vector from all_monitors; monitors that cannot be read are skipped, and
// returning TRUE keeps the enumeration going.
BOOL CALLBACK add_monitor(HMONITOR m, HDC, LPRECT, LPARAM all) {
    if (auto info = monitor_info(m))
        reinterpret_cast<std::vector<MonitorInfo>*>(all)->push_back(*info);
    return TRUE;
}

// Returns nullopt for a name it does not know, and for every name while there is no window, so
// window_command goes on to its other checks. The rectangles and style are read once, before the
// name is matched.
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
    // The client rectangle starts at 0,0, so right and bottom are its width and height.
    if (op == "inner_size") return size_json(client.right, client.bottom);
    if (op == "outer_size") return size_json(outer.right - outer.left, outer.bottom - outer.top);
    // ClientToScreen moved the client origin into screen coordinates, which is where the client
    // area begins on screen.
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
        // A failed read returns 0 and gives an empty title; a title longer than the buffer comes
        // back cut.
        return json::Value(platform::from_wide(std::wstring_view(title, n > 0 ? n : 0)));
    }
    if (op == "current_monitor") {
        // MONITOR_DEFAULTTONULL gives a null monitor for a window that lies on none, and
        // monitor_info turns that into nullopt.
        return monitor_json(monitor_info(MonitorFromWindow(w, MONITOR_DEFAULTTONULL)));
    }
    return std::nullopt;
}

// Only the two named queries are matched; any other name returns the list of all monitors, which
// is how available_monitors is served. A missing or bad coordinate returns arg_number's error.
Result<json::Value> monitor_query(std::string_view op, const Request& req) {
    if (op == "primary_monitor") return monitor_json(primary_monitor());
    if (op == "monitor_from_point") {
        auto x = arg_number(req, "x");
        if (!x) return std::move(x).take_error();
        auto y = arg_number(req, "y");
        if (!y) return std::move(y).take_error();
        return monitor_json(monitor_at(*x, *y));
    }
    json::Array all;
    for (const auto& m : all_monitors())
        all.push_back(monitor_json(m));
    return json::Value(std::move(all));
}

}  // namespace

std::vector<MonitorInfo> all_monitors() {
    std::vector<MonitorInfo> all;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&all));
    return all;
}

std::optional<MonitorInfo> primary_monitor() {
    return monitor_info(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<MonitorInfo> monitor_at(double x, double y) {
    // The casts truncate toward zero, so 10.9 becomes 10 and -0.5 becomes 0.
    POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
    return monitor_info(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST));
}

std::string system_theme() {
    // light starts at 1, so a missing or unreadable value gives "light"; only a stored 0 gives
    // "dark".
    DWORD light = 1, size = sizeof(light);
    LSTATUS st = RegGetValueW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                              L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return st == ERROR_SUCCESS && light == 0 ? "dark" : "light";
}

Result<json::Value> window_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (auto v = window_query(env, op)) return std::move(*v);
    if (op == "primary_monitor" || op == "monitor_from_point" || op == "available_monitors") {
        return monitor_query(op, req);
    }
    if (op == "cursor_position") {
        POINT p{};
        if (!GetCursorPos(&p))
            return err("cursor position: " + platform::system_message(GetLastError()));
        return position_json(p.x, p.y);
    }
    if (op == "theme") return json::Value(system_theme());
    if (op == "internal_toggle_maximize") {
        HWND w = env.window.hwnd();
        // Only a window with a maximize box toggles; either way the answer is null.
        if (w && (GetWindowLongW(w, GWL_STYLE) & WS_MAXIMIZEBOX))
            ShowWindow(w, IsZoomed(w) ? SW_RESTORE : SW_MAXIMIZE);
        return json::Value();
    }
    return err("window " + std::string(op) + " is not supported on this platform yet (" +
               req.name() + ")");
}

Result<json::Value> webview_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (op == "size") {
        // The size is that of the main window's client area, and the position is always its
        // origin.
        RECT r = env.window.client();
        return size_json(r.right, r.bottom);
    }
    if (op == "position") return position_json(0, 0);
    return err("webview " + std::string(op) + " is not supported on this platform (" + req.name() +
               ")");
}

}  // namespace tandrel::shell::windows
