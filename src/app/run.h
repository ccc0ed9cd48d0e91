#pragma once

#include "shell/backend.h"

namespace tandrel::app {

// Start-up: load or default the configuration, hand the shell AppState, the setup hook and
// the dispatch, build the context on an 8 MiB thread, then run the shell's event loop.
// Returns the process exit status (101 after a fatal start-up failure).
int run(shell::Backend& backend);

}  // namespace tandrel::app
