/*
 * Records which thread runs the GTK loop and hands work to it from other threads.
 * run_on_main_and_wait runs the function inline on the main thread; from any other thread it
 * blocks on a condition variable until the loop has run it. post_to_main queues a heap copy of the
 * function, which GLib frees once the idle source is removed.
 */
#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tandrel::shell::gtk {

namespace {

// Default-constructed until mark_main_thread runs, and until then on_main_thread is false on every
// thread.
std::thread::id g_main_id;

struct Waiting {
    const std::function<void()>* fn;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

gboolean run_waiting(gpointer data) {
    auto* w = static_cast<Waiting*>(data);
    (*w->fn)();
    {
        std::lock_guard lock(w->mutex);
        w->done = true;
    }
    w->cv.notify_one();
    return G_SOURCE_REMOVE;
}

gboolean run_posted(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void mark_main_thread() {
    g_main_id = std::this_thread::get_id();
}

bool on_main_thread() {
    return std::this_thread::get_id() == g_main_id;
}

void run_on_main_and_wait(const std::function<void()>& fn) {
    if (on_main_thread()) {
        fn();
        return;
    }
    // On the caller's stack; this is valid because the caller does not return until run_waiting
    // has set done.
    Waiting w;
    w.fn = &fn;
    g_main_context_invoke(nullptr, run_waiting, &w);
    std::unique_lock lock(w.mutex);
    w.cv.wait(lock, [&] { return w.done; });
}

void post_to_main(std::function<void()> fn) {
    // free_posted deletes the copy when the source goes away, whether it ran or was removed first.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                    free_posted);
}

}  // namespace tandrel::shell::gtk
