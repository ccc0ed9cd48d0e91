#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tandrel::shell {

// The asynchronous runtime: every detached task runs on a worker of its own, so a task that
// waits (child process, sleep, HTTP) never holds up another one. Any number run side by side.
class Runtime {
public:
    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();  // waits for running tasks

    void spawn(std::function<void()> task);

    // Blocks until no task is running (tests and shutdown).
    void wait_idle();
    std::size_t running() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
};

// Sleeps ms milliseconds as whole seconds plus nanoseconds. When the end would lie beyond the
// clock's range it ends 946,080,000 seconds (30 years of 365 days) after it began.
void sleep_ms(std::uint64_t ms);

// The end point sleep_ms waits for, given its start (exposed for tests).
std::chrono::steady_clock::time_point sleep_deadline(std::chrono::steady_clock::time_point start,
                                                     std::uint64_t ms);

}  // namespace tandrel::shell
