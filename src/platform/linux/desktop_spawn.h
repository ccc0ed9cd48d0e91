#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tandrel::platform {

// Starts `argv[0]`, searched on PATH, with exactly these arguments (no shell) in a session of
// its own, its standard streams on /dev/null. The child is reaped in the background. Gives its
// exit status when it ends within `wait`, nullopt when it is still running then.
Result<std::optional<int>> spawn_detached(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds wait);

}  // namespace tandrel::platform
