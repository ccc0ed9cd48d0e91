#pragma once

#include <cstdint>

#include "common/guarded.h"
#include "config/records.h"

namespace tandrel::app {

// The one managed state: the running host's configuration behind one mutex.
struct AppState {
    Guarded<config::AppConfig> config;
    // Counts the replacements of the whole configuration (save_config), under config's lock, so
    // that a copy kept elsewhere is known to be current without comparing it.
    std::uint64_t replaced = 0;
};

}  // namespace tandrel::app
