#pragma once

#include "common/guarded.h"
#include "config/records.h"

namespace tandrel::app {

// The one managed state: the running host's configuration behind one mutex.
struct AppState {
    Guarded<config::AppConfig> config;
};

}  // namespace tandrel::app
