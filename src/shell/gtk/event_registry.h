#pragma once

// The page's listener registry is the same in every shell.
#include "shell/event_registry.h"
