#pragma once

#include <string>

#include "app/app_state.h"
#include "common/result.h"
#include "config/records.h"
#include "json/value.h"
#include "shell/app.h"

namespace tandrel::app {

// The synchronous configuration commands' bodies.

// A copy of the running configuration.
Result<config::AppConfig> load_config(AppState& state);

// Writes the file, replaces the running configuration, then re-arms the hot keys (outside the
// lock). A failure of a later step leaves the earlier steps done.
Status save_config(const config::AppConfig& new_config, AppState& state, shell::App& app);

// The configuration file's path as text.
std::string get_config_path();

bool check_accessibility_permission();
void open_accessibility_settings();

}  // namespace tandrel::app
