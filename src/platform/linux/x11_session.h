#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::platform::x11 {

// A reply of xcb, freed with free().
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// The backend's own connection to the X server, apart from the one the window toolkit uses, so
// nothing here waits on the main loop or disturbs its event queue.
class Session {
public:
    // Connects to $DISPLAY. Errors name the cause: no DISPLAY (and whether this is a Wayland
    // session), or a server that refused the connection.
    static Result<std::unique_ptr<Session>> open();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    xcb_connection_t* c() const { return c_; }
    xcb_window_t root() const { return root_; }
    const xcb_setup_t* setup() const { return xcb_get_setup(c_); }
    bool broken() const { return xcb_connection_has_error(c_) != 0; }

    xcb_atom_t atom(std::string_view name);
    // Waits until the server has handled every request sent so far; false when the connection
    // is gone.
    bool round_trip();
    // The next event, waiting for one until `until`; null when none came by then or the
    // connection is gone.
    Reply<xcb_generic_event_t> next_event(std::chrono::steady_clock::time_point until);
    // Drops queued events and errors of earlier requests nobody waits for (MappingNotify after
    // every keymap change, for one).
    void drain_events();

private:
    Session(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}
    xcb_connection_t* c_;
    xcb_window_t root_;
};

}  // namespace tandrel::platform::x11
