#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace tandrel::testing {

// The test display's keyboard, pressed the way a user's is: through XTEST, as xdotool and other
// tools press keys, or as the display's own keyboard device, as hands on a keyboard do (the X
// server keeps each device's keys apart). It also tells which keys are down where.
class UserKeyboard {
public:
    enum class Source { Xtest, Device };

    // Throws std::runtime_error when the display has no XTEST, no XInput 2.2 or no keyboard
    // device of its own.
    UserKeyboard();
    ~UserKeyboard();
    UserKeyboard(const UserKeyboard&) = delete;
    UserKeyboard& operator=(const UserKeyboard&) = delete;

    // Sent at once; the server has taken it when this returns.
    void key(Source from, xcb_keysym_t sym, bool down);
    void tap(Source from, xcb_keysym_t sym);
    // Lets go of every key down on either source and on the core keyboard.
    void release_all();

    // The key codes down on the core keyboard (what every client sees), on the XTEST device or
    // on the display's own keyboard device.
    std::vector<xcb_keycode_t> down_on_core();
    std::vector<xcb_keycode_t> down_on(Source device);
    xcb_keycode_t code(xcb_keysym_t sym) const;

    xcb_connection_t* connection() const { return c_; }
    std::uint8_t xinput_opcode() const { return xi_opcode_; }

private:
    void send(Source from, xcb_keycode_t code, bool down);

    xcb_connection_t* c_;
    std::uint16_t xtest_id_ = 0;
    std::uint16_t device_id_ = 0;
    std::uint8_t xi_opcode_ = 0;
    std::uint8_t xi_first_event_ = 0;
    std::vector<xcb_keycode_t> codes_;  // by keysym, from the core map: see code()
    std::vector<xcb_keysym_t> syms_;
};

}  // namespace tandrel::testing
