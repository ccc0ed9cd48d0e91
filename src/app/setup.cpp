/*
 * Builds what the host hands the shell: plugin flags, the hot-key handler, a manage hook that
 * registers AppState and PauseSaves, a setup hook that arms the hot keys, and the command
 * dispatch. The loaded configuration is copied into the manage hook and moved into the setup hook,
 * so each holds its own.
 */
#include "app/setup.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/dispatch.h"
#include "hotkey/pause_saves.h"
#include "hotkey/registration.h"

namespace tandrel::app {

void on_setup(const config::AppConfig& loaded, shell::App& app) {
    if (Status s = hotkey::register_hotkeys(app, loaded); !s) {
        const std::string line = "[tandrel] hotkey registration failed: " + s.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

shell::ShellSetup make_shell_setup(config::AppConfig loaded) {
    shell::ShellSetup setup;
    setup.url_opener = true;
    setup.global_hotkeys = true;
    setup.hotkey_handler = hotkey::on_hotkey;
    // Called once, when the shell is built.
    setup.manage = [copy = loaded](shell::App& app) mutable {
        // The new state takes the configuration under a fresh lock that cannot yet be poisoned, so
        // the result of with is discarded.
        auto state = std::make_shared<AppState>();
        (void)state->config.with([&](config::AppConfig& c) { c = copy; });
        app.manage(std::move(state));
        // The hook's own copy is moved out here, which is only sound because the hook runs once.
        app.manage(std::make_shared<hotkey::PauseSaves>(std::move(copy)));
    };
    setup.setup = [owned = std::move(loaded)](shell::App& app) {
        on_setup(owned, app);
        // A hot-key failure is only printed, so this hook always reports success.
        return Status{};
    };
    setup.command_handler = dispatch_command;
    return setup;
}

}  // namespace tandrel::app
