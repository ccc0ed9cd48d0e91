#pragma once

#include "common/result.h"
#include "config/records.h"
#include "shell/app.h"
#include "shell/key_combo.h"

namespace tandrel::hotkey {

// Brings the service's registrations and the hot-key map in line with one configuration.
Status register_hotkeys(shell::App& app, const config::AppConfig& config);

// The same from any thread: the combinations are parsed on the calling thread, and the main
// thread gets the service calls and the map's refill only, as one task.
Status register_hotkeys_on_main(shell::App& app, const config::AppConfig& config);

// The one handler of every registered hot key.
void on_hotkey(shell::App& app, const shell::KeyCombo& combo, shell::KeyState state);

}  // namespace tandrel::hotkey
