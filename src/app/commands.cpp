/*
 * Bodies of the synchronous configuration commands. They read and replace the running
 * configuration through AppState's lock, and saving writes the file before the in-memory copy
 * changes.
 */
#include "app/commands.h"

#include "config/store.h"
#include "hotkey/registration.h"
#include "json/parse.h"
#include "platform/path_text.h"
#include "shell/request.h"

namespace tandrel::app {

Result<config::AppConfig> load_config(AppState& state) {
    // Returns a copy taken under the lock; a poisoned lock gives its error instead.
    return state.config.with([](config::AppConfig& c) { return c; });
}

Status save_config(const config::AppConfig& new_config, AppState& state, shell::App& app) {
    if (Status s = config::save_config_to_disk(new_config); !s) return s;
    Status replaced = state.config.with([&](config::AppConfig& c) {
        c = new_config;
        // The counter moves in the same locked step as the value, so a holder of the lock never
        // sees one updated without the other.
        ++state.replaced;
    });
    if (!replaced) return replaced;
    // Outside the lock: registration calls into the hot-key service.
    return hotkey::register_hotkeys(app, new_config);
}

std::string get_config_path() {
    return platform::path_text(config::config_path());
}

bool check_accessibility_permission() {
    return true;
}

void open_accessibility_settings() {}

}  // namespace tandrel::app
