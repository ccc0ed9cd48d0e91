#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "platform/desktop.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_keysym.h"
#include "platform/linux/x11_session.h"

namespace tandrel::platform::x11 {

// Synthetic key presses through XTEST on the current keyboard map and group. A keysym the map
// does not hold is put on a spare (unmapped) keycode for the operation and taken off again
// afterwards. Modifier keys down when an operation starts (the hot key's own Ctrl or Alt) are
// let go for it, so they never reach what is typed; other keys still down are waited for (a
// bounded wait). Afterwards the keyboard is as the hands on it are: a modifier goes down again
// only while a keyboard of the user's still holds it, and nothing stays down through XTEST.
class Keyboard {
public:
    explicit Keyboard(Session& s) : s_(s) {}

    Status type(std::string_view utf8);
    Status press_chord(const KeyChord& chord);

private:
    using Clock = std::chrono::steady_clock;
    struct Place {
        std::uint8_t code;
        bool shift;
    };
    // A key code with no keysyms of its own; two slots: plain and with Shift.
    struct Spare {
        std::uint8_t code;
        Keysym syms[2] = {kNoSymbol, kNoSymbol};
        Clock::time_point used{};
    };

    Status begin();
    Status finish(Status result);
    Status read_map();
    bool is_modifier(std::uint8_t code) const;
    KeySet xtest_keys();
    // Waits until no key is down on the core keyboard; key events wake it. False when keys are
    // still down at `until` or the connection is gone.
    bool wait_keys_up(Clock::time_point until);
    // Leaves the keyboard as the hands on it are; false when the connection is gone.
    bool give_back();
    void press_again_held();
    // Presses and releases the key of `ks`; `ahead` from `from` on is what will be typed next,
    // which decides which spare slot to give up when all are taken.
    Status tap(Keysym ks, bool shift_held, const std::vector<Keysym>& ahead, std::size_t from);
    Result<Place> spare_for(Keysym ks, const std::vector<Keysym>& ahead, std::size_t from);
    void map_spare(Spare& spare);
    // True once the focused window's client has handled all events sent so far (it answered a
    // _NET_WM_PING sent after them); false when it cannot tell.
    bool client_caught_up();
    // Waits until a spare last pressed at `last_use` may change its keysyms.
    void settle_before_change(Clock::time_point last_use);
    void restore_spares();
    void key(bool down, std::uint8_t code);

    Session& s_;
    std::uint8_t min_code_ = 8;
    std::unordered_map<Keysym, Place> places_;
    std::vector<std::uint8_t> modifier_keys_;
    std::uint8_t shift_code_ = 0;
    std::uint8_t caps_code_ = 0;
    bool caps_locked_ = false;
    std::vector<Spare> spares_;
    InputDevices input_{s_};
    // The modifiers let go of at the start of the operation.
    std::vector<std::uint8_t> released_;
    // The next key pressed is sent at once, not when the request buffer fills.
    bool flush_next_ = false;
    bool watching_root_ = false;
    std::uint32_t ping_serial_ = 0;
};

// Clients translate key codes with the map they fetch when they get to the event, so a change
// that comes before a slow client got there would turn a press still queued into another
// character. A spare is changed once the focused client answered a ping sent after its last
// press; for a client that does not answer pings, this long after its last press.
inline constexpr std::chrono::milliseconds kSpareQuarantine{100};

}  // namespace tandrel::platform::x11
