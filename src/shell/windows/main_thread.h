#pragma once

#include <functional>

namespace tandrel::shell::windows {

// The thread that runs the message loop. start() makes the calling thread that thread and
// creates its hidden dispatch window; stop() destroys it.
void start_main_thread();
void stop_main_thread();
bool on_main_thread();

// Runs fn on the main thread and waits for it; inline when already there.
void run_on_main_and_wait(const std::function<void()>& fn);

// Queues fn for the main thread and returns at once (never inline). Dropped once the loop is
// gone.
void post_to_main(std::function<void()> fn);

}  // namespace tandrel::shell::windows
