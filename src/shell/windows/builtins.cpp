#include <optional>
#include <string>
#include <vector>

#include "json/writer.h"
#include "platform/windows/wide.h"
#include "shell/catalogue.h"
#include "shell/page_hotkey.h"
#include "shell/permissions.h"
#include "shell/windows/builtins.h"
#include "shell/windows/main_window.h"
#include "shell/windows/shell_env.h"
#include "shell/windows/system_open.h"
#include "shell/windows/web_message.h"
#include "shell/windows/win_hotkeys.h"

namespace tandrel::shell::windows {

namespace {

Answer text(std::string s) {
    return json::Value(std::move(s));
}

Answer app_command(ShellEnv& env, std::string_view op, const Request& req) {
    const auto& ctx = env.context;
    if (op == "name") return text(ctx.package.name);
    if (op == "version") return text(ctx.package.version.to_string());
    if (op == "shell_version") return text(ctx.description.version);
    if (op == "identifier") return text(ctx.description.identifier);
    if (op == "package_type") return json::Value();
    if (op == "supports_multiple_windows") return json::Value(false);
    return err(command_not_found(req.name()));
}

Answer event_command(ShellEnv& env, std::string_view op, const Request& req) {
    auto event = req.arg_string("event");
    if (!event) return std::move(event).take_error();
    if (op == "listen") {
        auto handler = arg_u64(req, "handler");
        if (!handler) return std::move(handler).take_error();
        return json::Value::u64(env.events.listen(*event, *handler));
    }
    if (op == "unlisten") {
        auto id = arg_u64(req, "eventId");
        if (!id) return std::move(id).take_error();
        env.events.unlisten(*event, *id);
        return json::Value();
    }
    if (op == "emit" || op == "emit_to") {
        const json::Value* p = req.args().find("payload");
        env.deliver(*event, json::to_string(p ? *p : json::Value()));
        return json::Value();
    }
    return err(command_not_found(req.name()));
}

Answer opener_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (op == "open_url") {
        auto url = req.arg_string("url");
        if (!url) return std::move(url).take_error();
        auto with = arg_optional_string(req, "with");
        if (!with) return std::move(with).take_error();
        std::optional<std::string_view> program;
        if (*with) program = **with;
        auto in_scope = check_open_url(env.context.permissions.grants, *url, program);
        if (!in_scope) return std::move(in_scope).take_error();
        if (auto opened = system_open(*url); !opened) return std::move(opened).take_error();
        return json::Value();
    }
    if (op == "reveal_item_in_dir") {
        auto path = req.arg_string("path");
        if (!path) return std::move(path).take_error();
        if (auto shown = reveal_in_folder(*path); !shown) return std::move(shown).take_error();
        return json::Value();
    }
    return err(command_not_found(req.name()));
}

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

Answer window_command(ShellEnv& env, std::string_view op, const Request& req) {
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

Answer webview_command(ShellEnv& env, std::string_view op, const Request& req) {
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

Result<std::vector<KeyCombo>> page_combos(const std::vector<std::string>& texts) {
    std::vector<KeyCombo> combos;
    for (const auto& text : texts) {
        auto combo = parse_page_hotkey(text);
        if (!combo) return std::move(combo).take_error();
        combos.push_back(*combo);
    }
    return combos;
}

// Presses of the page's hot keys go to the callback it gave, while that page is still shown.
WinHotkeyService::PageSink page_sink(ShellEnv& env, std::uint64_t handler) {
    std::uint64_t generation = env.page_generation;
    return [&env, handler, generation](const std::string& text, KeyState state) {
        std::string payload = "{\"shortcut\":" + json::to_string(json::Value(text)) +
                              ",\"state\":\"" +
                              (state == KeyState::Pressed ? "Pressed" : "Released") + "\"}";
        env.post(generation, callback_json(handler, payload));
    };
}

// All or nothing: a list with one bad or taken hot key registers none of them.
Answer hotkey_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (op == "unregister_all") {
        if (auto st = env.hotkeys.unregister_all(); !st) return std::move(st).take_error();
        return json::Value();
    }
    if (op == "is_registered") {
        auto text = req.arg_string("shortcut");
        if (!text) return std::move(text).take_error();
        auto combo = parse_page_hotkey(*text);
        if (!combo) return std::move(combo).take_error();
        return json::Value(env.hotkeys.is_registered(*combo));
    }
    if (op != "register" && op != "unregister") {
        // register_all is granted, but the service has no such operation.
        return err(command_not_found(req.name()));
    }
    auto texts = arg_strings(req, "shortcuts");
    if (!texts) return std::move(texts).take_error();
    auto combos = page_combos(*texts);
    if (!combos) return std::move(combos).take_error();
    if (op == "unregister") {
        for (const auto& c : *combos)
            env.hotkeys.unregister_combo(c);
        return json::Value();
    }
    auto handler = arg_u64(req, "handler");
    if (!handler) return std::move(handler).take_error();
    for (std::size_t i = 0; i < combos->size(); ++i) {
        auto st = env.hotkeys.register_page((*combos)[i], (*texts)[i], page_sink(env, *handler));
        if (st) continue;
        for (std::size_t j = 0; j < i; ++j)
            env.hotkeys.unregister_combo((*combos)[j]);
        return std::move(st).take_error();
    }
    return json::Value();
}

Answer route(ShellEnv& env, const Request& req) {
    auto name = split_command_name(req.name());
    if (!name) return err(command_not_found(req.name()));
    switch (name->group) {
        case CommandGroup::App:
            return app_command(env, name->operation, req);
        case CommandGroup::Event:
            return event_command(env, name->operation, req);
        case CommandGroup::Opener:
            return opener_command(env, name->operation, req);
        case CommandGroup::Window:
            return window_command(env, name->operation, req);
        case CommandGroup::Webview:
            return webview_command(env, name->operation, req);
        case CommandGroup::Path:
            return path_command(env, name->operation, req);
        case CommandGroup::GlobalHotkey:
            return hotkey_command(env, name->operation, req);
        default:
            return err(std::string(group_name(name->group)) +
                       " commands are not supported on this platform");
    }
}

}  // namespace

void run_builtin(ShellEnv& env, const Request& req) {
    auto result = route(env, req);
    if (result) {
        req.resolve(*result);
    } else {
        req.reject_text(result.error());
    }
}

}  // namespace tandrel::shell::windows
