#include "shell/builtin_args.h"
#include "shell/gtk/builtin_env.h"
#include "shell/page_hotkey.h"

namespace tandrel::shell::gtk {

namespace {

// Presses of the page's hot keys go to the callback it gave, while that page is still shown.
X11HotkeyService::PageSink page_sink(BuiltinEnv& env, std::uint64_t handler) {
    std::uint64_t generation = env.page_generation;
    return [&env, handler, generation](const std::string& text, KeyState state) {
        if (env.page_generation != generation) return;
        json::Object o;
        o.emplace("shortcut", text);
        o.emplace("state", state == KeyState::Pressed ? "Pressed" : "Released");
        env.callback(handler, json::Value(std::move(o)));
    };
}

// All or nothing: a list with one bad or taken hot key registers none of them.
BuiltinResult register_list(BuiltinEnv& env, const Request& req) {
    auto texts = arg_strings(req, "shortcuts");
    if (!texts) return std::move(texts).take_error();
    auto handler = arg_u64(req, "handler");
    if (!handler) return std::move(handler).take_error();
    std::vector<KeyCombo> combos;
    for (const auto& text : *texts) {
        auto combo = parse_page_hotkey(text);
        if (!combo) return std::move(combo).take_error();
        combos.push_back(*combo);
    }
    for (std::size_t i = 0; i < combos.size(); ++i) {
        auto st = env.hotkeys.register_page(combos[i], (*texts)[i], page_sink(env, *handler));
        if (st) continue;
        for (std::size_t j = 0; j < i; ++j)
            env.hotkeys.unregister_combo(combos[j]);
        return std::move(st).take_error();
    }
    return json::Value();
}

BuiltinResult unregister_list(BuiltinEnv& env, const Request& req) {
    auto texts = arg_strings(req, "shortcuts");
    if (!texts) return std::move(texts).take_error();
    std::vector<KeyCombo> combos;
    for (const auto& text : *texts) {
        auto combo = parse_page_hotkey(text);
        if (!combo) return std::move(combo).take_error();
        combos.push_back(*combo);
    }
    for (const auto& c : combos)
        env.hotkeys.unregister_combo(c);
    return json::Value();
}

}  // namespace

BuiltinResult hotkey_command(BuiltinEnv& env, std::string_view op, const Request& req) {
    if (op == "register") return register_list(env, req);
    if (op == "unregister") return unregister_list(env, req);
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
    // register_all is granted but this service has no such operation.
    return err(command_not_found(req.name()));
}

}  // namespace tandrel::shell::gtk
