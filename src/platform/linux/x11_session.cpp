/*
 * Opens and owns one xcb connection to the screen that $DISPLAY names. It offers blocking helpers
 * on that connection: atom lookup, a round trip, a timed wait for the next event and a drain of
 * the event queue.
 */
#include "platform/linux/x11_session.h"

#include <poll.h>

#include <algorithm>

namespace tandrel::platform::x11 {

Result<std::unique_ptr<Session>> Session::open() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland)
            return err("no X11 display in this Wayland session (DISPLAY is not set)");
        return err("no X11 display (DISPLAY is not set)");
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    // xcb_connect returns a connection object even when it fails, so that object is disconnected
    // before the error is returned.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return err(std::string("cannot open X display ") + display);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen number given in DISPLAY. A number past the last screen ends with it.rem
    // at 0.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return err(std::string("no screen on X display ") + display);
    }
    return std::unique_ptr<Session>(new Session(c, it.data->root));
}

Session::~Session() {
    xcb_disconnect(c_);
}

xcb_atom_t Session::atom(std::string_view name) {
    // only_if_exists is 0, so the server creates the atom when it is absent. A failed request
    // gives XCB_ATOM_NONE.
    auto r = reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool Session::round_trip() {
    // GetInputFocus is a small request whose reply arrives only after every earlier request has
    // been handled.
    auto r = reply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return r != nullptr;
}

Reply<xcb_generic_event_t> Session::next_event(std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return reply(e);
        auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (broken() || left.count() <= 0) return reply<xcb_generic_event_t>(nullptr);
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    }
}

void Session::drain_events() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_))
        std::free(e);
}

}  // namespace tandrel::platform::x11
