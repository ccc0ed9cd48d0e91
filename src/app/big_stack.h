#pragma once

#include <cstddef>
#include <functional>

#include "common/result.h"

namespace tandrel::app {

// Runs fn on a new thread with a stack of `stack_bytes` and waits for it. The error is the
// system's text when the thread cannot be started.
Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn);

}  // namespace tandrel::app
