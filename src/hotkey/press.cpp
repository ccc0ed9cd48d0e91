#include "hotkey/press.h"

#include <memory>
#include <optional>

#include "actions/runner.h"
#include "app/app_state.h"
#include "hotkey/hotkey_map.h"
#include "hotkey/pause_saves.h"
#include "hotkey/registration.h"
#include "hotkey/stderr_line.h"

namespace tandrel::hotkey {

namespace {

std::optional<HotkeyTarget> lookup(const shell::KeyCombo& combo) {
    auto found = HOTKEY_MAP.with([&](HotkeyMap& map) -> std::optional<HotkeyTarget> {
        auto it = map.find(combo);
        if (it == map.end()) return std::nullopt;
        return it->second;
    });
    return found ? *found : std::nullopt;
}

void toggle_pause(shell::App& app, app::AppState& state) {
    // Only the flag changes here: the configuration can be large, and the main thread must
    // stay free for the page's commands.
    auto paused = state.config.with([](config::AppConfig& c) {
        c.paused = !c.paused;
        return c.paused;
    });
    if (!paused) return;
    // Save, event and re-registration follow in order, off this thread. A host that manages no
    // queue of its own gets them all the same, only not ordered against other toggles.
    if (auto* saves = app.try_state<PauseSaves>())
        saves->push(app, *paused);
    else
        std::make_shared<PauseSaves>()->push(app, *paused);
}

void trigger_shortcut(shell::App& app, app::AppState& state, const std::string& id) {
    auto actions = state.config.with([&](config::AppConfig& c) {
        std::optional<std::vector<config::Action>> out;
        for (const auto& s : c.shortcuts) {
            if (s.id == id) {
                out = s.actions;
                break;
            }
        }
        return out;
    });
    if (!actions || !*actions) return;
    app.runtime().spawn(
        [list = std::move(**actions)]() mutable { hotkey_trigger_task(std::move(list)); });
}

}  // namespace

void on_hotkey(shell::App& app, const shell::KeyCombo& combo, shell::KeyState state) {
    if (state == shell::KeyState::Released) return;
    auto target = lookup(combo);
    if (!target) return;
    auto* app_state = app.try_state<app::AppState>();
    if (!app_state) return;
    if (target->pause)
        toggle_pause(app, *app_state);
    else
        trigger_shortcut(app, *app_state, target->shortcut_id);
}

void pause_toggle_task(shell::App& app, const config::AppConfig& toggled) {
    const Status result = register_hotkeys_on_main(app, toggled);
    if (!result) print_line("reregister after pause toggle failed: " + result.error());
}

void hotkey_trigger_task(std::vector<config::Action> actions) {
    if (Status st = actions::run_sequence(std::move(actions)); !st)
        print_line("action sequence failed: " + st.error());
}

}  // namespace tandrel::hotkey
