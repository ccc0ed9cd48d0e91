#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config/records.h"
#include "shell/app.h"

namespace tandrel::hotkey {

// The work after each pause toggle, done off the main thread so presses never hold up the
// page's commands: for every toggle, in toggle order, the save, the event with the configuration
// after that toggle, and the re-registration. A save or re-registration that a later toggle's
// already queued one supersedes is left out; every toggle still gets its event.
//
// A toggle changes nothing but `paused`, so the configuration is not copied per toggle: the task
// keeps a copy of its own and the event texts made from it, and copies again only after the page
// replaced the configuration (AppState::replaced). Under AppState's lock it reads the flag and
// that count, and copies at most: the configuration can be large, and the lock is the page's too.
// Held by a shared_ptr (the host manages one), which the working task keeps alive.
class PauseSaves : public std::enable_shared_from_this<PauseSaves> {
public:
    PauseSaves() = default;
    // Starts from a copy of the running configuration as AppState holds it before any
    // replacement, so the first toggle copies nothing.
    explicit PauseSaves(config::AppConfig running) : copy_(std::move(running)) {}

    // Queues the work of a toggle that set `paused` to this value, and starts the task that
    // works through the queue when none runs.
    void push(shell::App& app, bool paused);

private:
    void work_through(shell::App& app);
    // Brings the copy in line with AppState: whether it had to be copied again, or nullopt when
    // AppState cannot be read.
    std::optional<bool> refresh(shell::App& app);
    const std::string& event_text(bool paused);
    void save(shell::App& app);

    std::mutex mutex_;
    std::deque<bool> queue_;
    bool working_ = false;

    // Only the working task touches these; `paused` of the copy is set before every use.
    std::optional<config::AppConfig> copy_;
    std::uint64_t copied_at_ = 0;         // AppState::replaced when the copy was made
    bool running_paused_ = false;         // `paused` in AppState when last looked at
    std::optional<std::string> text_[2];  // compact texts of the copy, paused false and true
};

}  // namespace tandrel::hotkey
