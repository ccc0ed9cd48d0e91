#pragma once

#include <cstddef>
#include <functional>

#include "common/result.h"

namespace tandrel::platform {

// Runs fn on a new thread with a stack of `stack_bytes` and waits for it to end. When the
// thread cannot be started the error is the system's text for the system's own error code.
Status run_on_new_thread(std::size_t stack_bytes, const std::function<void()>& fn);

}  // namespace tandrel::platform
