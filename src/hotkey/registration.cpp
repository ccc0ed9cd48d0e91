#include "hotkey/registration.h"

#include <string>
#include <variant>
#include <vector>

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

// One shortcut to arm, its combination already parsed.
struct Armable {
    const std::string* text;
    Result<shell::KeyCombo> combo;
    const std::string* id;
};

// Every parse of a registration, done before the service is touched: what is left for the
// thread that owns the service is its calls and the map. Points into the configuration.
struct Prepared {
    Result<shell::KeyCombo> pause;
    bool paused;
    std::vector<Armable> shortcuts;
};

Prepared prepare(const config::AppConfig& config) {
    Prepared p{parse_combo(config.pause_hotkey), config.paused, {}};
    if (p.paused) return p;
    for (const auto& shortcut : config.shortcuts) {
        if (const std::string* text = armable_combo(shortcut))
            p.shortcuts.push_back({text, parse_combo(*text), &shortcut.id});
    }
    return p;
}

// Registers one shortcut; a failure goes to `lines` and never stops the others.
Status arm(shell::App& app, const Armable& s, std::vector<std::string>& lines) {
    if (!s.combo) {
        lines.push_back("parse " + *s.text + " failed: " + s.combo.error());
        return {};
    }
    if (Status st = app.hotkeys().register_combo(*s.combo); !st) {
        lines.push_back("register " + *s.text + " failed: " + st.error());
        return {};
    }
    return store(*s.combo, HotkeyTarget::shortcut(*s.id));
}

// The steps that need the service, in their order; the standard-error lines are left to the
// caller, in the order they arose.
Status apply(shell::App& app, const Prepared& p, std::vector<std::string>& lines) {
    if (Status st = app.hotkeys().unregister_all(); !st)
        return err("unregister_all: " + st.error());
    if (Status st = HOTKEY_MAP.with([](HotkeyMap& map) { map.clear(); }); !st) return st;

    if (!p.pause) return err(p.pause.error());
    if (Status st = app.hotkeys().register_combo(*p.pause); !st)
        return err("register pause: " + st.error());
    if (Status st = store(*p.pause, HotkeyTarget::pause_key()); !st) return st;
    if (p.paused) return {};

    for (const Armable& s : p.shortcuts) {
        if (Status st = arm(app, s, lines); !st) return st;
    }
    return {};
}

void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        print_line(line);
}

}  // namespace

Status register_hotkeys(shell::App& app, const config::AppConfig& config) {
    std::vector<std::string> lines;
    Status result = apply(app, prepare(config), lines);
    print_lines(lines);
    return result;
}

Status register_hotkeys_on_main(shell::App& app, const config::AppConfig& config) {
    const Prepared prepared = prepare(config);
    std::vector<std::string> lines;
    Status result;
    app.run_on_main([&] { result = apply(app, prepared, lines); });
    print_lines(lines);
    return result;
}

}  // namespace tandrel::hotkey
