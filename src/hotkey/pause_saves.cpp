#include "hotkey/pause_saves.h"

#include <string_view>
#include <utility>

#include "app/app_state.h"
#include "config/store.h"
#include "hotkey/press.h"

namespace tandrel::hotkey {

namespace {

constexpr std::string_view kConfigUpdatedEvent = "tandrel://config-updated";

}  // namespace

void PauseSaves::push(shell::App& app, bool paused) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(paused);
        if (working_) return;
        working_ = true;
    }
    app.runtime().spawn([self = shared_from_this(), &app] { self->work_through(app); });
}

std::optional<bool> PauseSaves::refresh(shell::App& app) {
    auto* state = app.try_state<app::AppState>();
    if (!state) return copy_ ? std::optional(false) : std::nullopt;
    auto replaced = state->config.with([&](config::AppConfig& c) {
        running_paused_ = c.paused;
        if (copy_ && copied_at_ == state->replaced) return false;
        copy_ = c;
        copied_at_ = state->replaced;
        return true;
    });
    if (!replaced) return std::nullopt;
    if (*replaced) text_[0] = text_[1] = std::nullopt;
    return *replaced;
}

const std::string& PauseSaves::event_text(bool paused) {
    auto& text = text_[paused];
    if (!text) {
        copy_->paused = paused;
        text = copy_->to_json(json::Layout::Compact);
    }
    return *text;
}

// Writes what is in memory now, so a page's save that came after the toggle is never undone by
// this late write; written again should such a save land while this one is under way.
void PauseSaves::save(shell::App& app) {
    for (int round = 0; round < 3; ++round) {
        const bool written = running_paused_;
        copy_->paused = written;
        (void)config::save_config_to_disk(*copy_);  // a failed save is dropped
        auto replaced = refresh(app);
        if (!replaced || (!*replaced && running_paused_ == written)) return;
    }
}

void PauseSaves::work_through(shell::App& app) {
    for (;;) {
        bool paused = false;
        bool superseded = false;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                working_ = false;
                return;
            }
            paused = queue_.front();
            queue_.pop_front();
            superseded = !queue_.empty();
        }
        if (!refresh(app)) continue;  // AppState unreadable: nothing sound to save or show
        if (!superseded) save(app);
        (void)app.emit_json(kConfigUpdatedEvent, event_text(paused));
        if (!superseded) {
            copy_->paused = running_paused_;
            pause_toggle_task(app, *copy_);
        }
    }
}

}  // namespace tandrel::hotkey
