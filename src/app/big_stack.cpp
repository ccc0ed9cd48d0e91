/*
 * Forwards to the platform's thread start, which runs fn on a thread with the given stack and
 * waits for it.
 */
#include "app/big_stack.h"

#include "platform/thread.h"

namespace tandrel::app {

Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn) {
    return platform::run_on_new_thread(stack_bytes, fn);
}

}  // namespace tandrel::app
