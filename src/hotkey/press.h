#pragma once

#include <vector>

#include "config/action.h"
#include "config/records.h"
#include "shell/app.h"

namespace tandrel::hotkey {

// After a pause toggle, off the main thread: re-arms the hot keys from the toggled configuration.
// The registration runs on the main thread, where every other registration runs, so two of
// them never interleave and the service's table and HOTKEY_MAP describe the same configuration.
void pause_toggle_task(shell::App& app, const config::AppConfig& toggled);

// Detached task of a pressed shortcut: runs its actions, printing a failure.
void hotkey_trigger_task(std::vector<config::Action> actions);

}  // namespace tandrel::hotkey
