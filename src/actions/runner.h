#pragma once

#include <vector>

#include "common/result.h"
#include "config/action.h"

namespace tandrel::actions {

// Runs the actions in order, each to completion, and stops at the first failure, whose text
// is the result unchanged. Blocks the calling task's own thread.
Status run_sequence(std::vector<config::Action> actions);

}  // namespace tandrel::actions
