#pragma once

#include <vector>

#include "common/result.h"
#include "config/action.h"
#include "platform/desktop.h"

namespace tandrel::actions {

// Runs the actions in order on `desktop`, each to completion, and stops at the first failure,
// whose text is the result unchanged. Blocks the calling task's own thread.
Status run_sequence(std::vector<config::Action> actions, platform::Desktop& desktop);

// The same on the process's desktop backend.
Status run_sequence(std::vector<config::Action> actions);

}  // namespace tandrel::actions
