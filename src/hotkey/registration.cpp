#include "hotkey/registration.h"

#include <variant>

#include "hotkey/hotkey_map.h"
#include "hotkey/parse_combo.h"
#include "hotkey/stderr_line.h"

namespace tandrel::hotkey {

namespace {

Status store(const shell::KeyCombo& combo, HotkeyTarget value) {
    return HOTKEY_MAP.with([&](HotkeyMap& map) { map.insert_or_assign(combo, std::move(value)); });
}

// The hot-key combination of a shortcut that should be armed, or nullptr.
const std::string* armable_combo(const config::Shortcut& s) {
    if (s.paused) return nullptr;
    auto* hotkey = std::get_if<config::Trigger::Hotkey>(&s.trigger.v);
    if (!hotkey || hotkey->combo.empty()) return nullptr;
    return &hotkey->combo;
}

// Registers one shortcut; a failure is printed and never stops the others.
Status register_shortcut(shell::App& app, const config::Shortcut& s, const std::string& text) {
    auto combo = parse_combo(text);
    if (!combo) {
        print_line("parse " + text + " failed: " + combo.error());
        return {};
    }
    if (Status st = app.hotkeys().register_combo(*combo); !st) {
        print_line("register " + text + " failed: " + st.error());
        return {};
    }
    return store(*combo, HotkeyTarget::shortcut(s.id));
}

}  // namespace

Status register_hotkeys(shell::App& app, const config::AppConfig& config) {
    if (Status st = app.hotkeys().unregister_all(); !st)
        return err("unregister_all: " + st.error());
    if (Status st = HOTKEY_MAP.with([](HotkeyMap& map) { map.clear(); }); !st) return st;

    auto pause = parse_combo(config.pause_hotkey);
    if (!pause) return std::move(pause).take_error();
    if (Status st = app.hotkeys().register_combo(*pause); !st)
        return err("register pause: " + st.error());
    if (Status st = store(*pause, HotkeyTarget::pause_key()); !st) return st;
    if (config.paused) return {};

    for (const auto& shortcut : config.shortcuts) {
        const std::string* text = armable_combo(shortcut);
        if (!text) continue;
        if (Status st = register_shortcut(app, shortcut, *text); !st) return st;
    }
    return {};
}

}  // namespace tandrel::hotkey
