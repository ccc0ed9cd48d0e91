#pragma once

#include <chrono>
#include <memory>

#include "common/result.h"
#include "platform/desktop.h"
#include "platform/linux/x11_session.h"

namespace tandrel::platform::x11 {

// Whether pressing the chord asks the focused application to put its selection on the
// CLIPBOARD: Ctrl+C and Ctrl+X, and Ctrl+Shift+C (copy in terminals).
bool takes_clipboard(const KeyChord& chord);

// Tells when an application takes the CLIPBOARD selection (XFixes selection events), so a copy
// can be waited for instead of guessed. On a connection of its own: the keyboard's drops events
// it does not wait for.
class ClipboardWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Fails without a display or without the XFixes extension.
    static Result<std::unique_ptr<ClipboardWatch>> open();

    // Forgets the changes so far: only one after this call counts.
    void mark();
    // Whether the CLIPBOARD was taken since the mark; waits for it until `until` at most.
    bool taken_since_mark(Clock::time_point until);
    bool broken() const { return s_->broken(); }

private:
    ClipboardWatch(std::unique_ptr<Session> s, std::uint8_t first_event)
        : s_(std::move(s)), first_event_(first_event) {}
    std::unique_ptr<Session> s_;
    std::uint8_t first_event_;
};

}  // namespace tandrel::platform::x11
