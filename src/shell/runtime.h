#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace tandrel::shell {

// The asynchronous runtime: every detached task runs on a worker of its own, so a task that
// waits (child process, sleep, HTTP) never holds up another one. Any number run side by side.
// A worker that has finished its task waits a while for the next one, and one always does:
// spawning is then a hand-over, not the start of a thread, which on a busy system can keep the
// spawning thread (the main thread, for a hot-key press) off the processor for milliseconds.
class Runtime {
public:
    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();  // waits for running tasks, then ends the waiting workers

    void spawn(std::function<void()> task);

    // Blocks until no task is running (tests and shutdown).
    void wait_idle();
    std::size_t running() const;

private:
    void work(std::function<void()> task);

    mutable std::mutex mutex_;
    std::condition_variable idle_;    // running_ or workers_ went down
    std::condition_variable handed_;  // a task in waiting_, or stopping_
    std::size_t running_ = 0;         // tasks spawned and not yet done
    std::size_t workers_ = 0;         // threads alive
    std::size_t free_ = 0;            // threads waiting for a task
    std::deque<std::function<void()>> waiting_;
    bool stopping_ = false;
};

// Sleeps ms milliseconds as whole seconds plus nanoseconds. When the end would lie beyond the
// clock's range it ends 946,080,000 seconds (30 years of 365 days) after it began.
void sleep_ms(std::uint64_t ms);

// The end point sleep_ms waits for, given its start (exposed for tests).
std::chrono::steady_clock::time_point sleep_deadline(std::chrono::steady_clock::time_point start,
                                                     std::uint64_t ms);

}  // namespace tandrel::shell
