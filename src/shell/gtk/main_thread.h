#pragma once

#include <functional>

namespace tandrel::shell::gtk {

// Marks the calling thread as the GTK main thread; call once before the loop starts.
void mark_main_thread();
bool on_main_thread();

// Runs fn on the GTK main thread and waits for it to finish; inline when already there.
void run_on_main_and_wait(const std::function<void()>& fn);

// Queues fn for the GTK main thread and returns at once (never inline).
void post_to_main(std::function<void()> fn);

}  // namespace tandrel::shell::gtk
