#include "shell/runtime.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace tandrel::shell {

namespace {

// How long a worker with nothing to do waits for a task before it ends (the last one stays).
constexpr std::chrono::seconds kWorkerLinger{5};

void run_task(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[tandrel] task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "[tandrel] task failed\n");
    }
}

}  // namespace

Runtime::~Runtime() {
    wait_idle();
    std::unique_lock lock(mutex_);
    stopping_ = true;
    handed_.notify_all();
    idle_.wait(lock, [this] { return workers_ == 0; });
}

void Runtime::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        ++running_;
        if (free_ > waiting_.size()) {
            waiting_.push_back(std::move(task));
            handed_.notify_one();
            return;
        }
        ++workers_;
    }
    // A thread per task: a task that blocks (process, sleep, HTTP) holds up no other task.
    try {
        std::thread([this, task]() mutable { work(std::move(task)); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: doing the work late beats leaving its caller unanswered.
        run_task(task);
        std::lock_guard lock(mutex_);
        --workers_;
        --running_;
        idle_.notify_all();
    }
}

void Runtime::work(std::function<void()> task) {
    for (;;) {
        run_task(task);
        task = nullptr;  // what the task holds goes before it counts as done
        std::unique_lock lock(mutex_);
        --running_;
        idle_.notify_all();
        ++free_;
        const auto handed = [this] { return !waiting_.empty() || stopping_; };
        while (!handed_.wait_for(lock, kWorkerLinger, handed) && free_ == 1) {
        }
        --free_;
        if (waiting_.empty()) {
            // Notify under the lock: once it is released the runtime may be gone.
            --workers_;
            idle_.notify_all();
            return;
        }
        task = std::move(waiting_.front());
        waiting_.pop_front();
    }
}

void Runtime::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

std::size_t Runtime::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::chrono::steady_clock::time_point sleep_deadline(std::chrono::steady_clock::time_point start,
                                                     std::uint64_t ms) {
    using namespace std::chrono;
    constexpr std::uint64_t kNsPerSec = 1'000'000'000;
    constexpr seconds kFarFuture{946'080'000};  // 30 years of 365 days
    const auto max = steady_clock::time_point::max();
    const auto room = static_cast<std::uint64_t>(duration_cast<nanoseconds>(max - start).count());
    const std::uint64_t secs = ms / 1000;
    const std::uint64_t sub_ns = (ms % 1000) * 1'000'000;
    if (secs <= room / kNsPerSec && secs * kNsPerSec + sub_ns <= room) {
        return start + duration_cast<steady_clock::duration>(
                           nanoseconds(static_cast<std::int64_t>(secs * kNsPerSec + sub_ns)));
    }
    if (max - start < kFarFuture) return max;
    return start + kFarFuture;
}

void sleep_ms(std::uint64_t ms) {
    const auto deadline = sleep_deadline(std::chrono::steady_clock::now(), ms);
    // A sleep may end a little before its deadline (mingw's does, often): sleep again until the
    // clock has reached it.
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_until(deadline);
}

}  // namespace tandrel::shell
