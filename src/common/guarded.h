#pragma once

#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "common/result.h"

namespace tandrel {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// A value behind one mutex. A holder that throws while holding it leaves the lock
// unusable for good: every later holder gets kPoisonedLock instead of the data.
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    // Runs f(T&) under the lock. f may return void or a value.
    template <class F>
    auto with(F&& f) -> Result<std::conditional_t<std::is_void_v<std::invoke_result_t<F, T&>>, void,
                                                  std::invoke_result_t<F, T&>>> {
        std::lock_guard lock(mutex_);
        if (poisoned_) return err(kPoisonedLock);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
                f(value_);
                return {};
            } else {
                return f(value_);
            }
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    bool poisoned() const {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

private:
    mutable std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

}  // namespace tandrel
