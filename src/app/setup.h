#pragma once

#include "common/result.h"
#include "config/records.h"
#include "shell/app.h"
#include "shell/shell.h"

namespace tandrel::app {

// The setup hook: arms the hot keys of the configuration loaded at start-up. A failure is
// printed and start-up goes on.
void on_setup(const config::AppConfig& loaded, shell::App& app);

// Everything the host hands a shell: plugins, AppState holding a copy of `loaded`, the setup
// hook owning `loaded`, and the command dispatch.
shell::ShellSetup make_shell_setup(config::AppConfig loaded);

}  // namespace tandrel::app
