/*
 * Watches for applications taking the CLIPBOARD selection, on an X connection of its own, and says
 * whether a key chord is a copy or cut. open() checks for XFIXES, negotiates its version and
 * subscribes to owner changes of CLIPBOARD on the root window. Callers call mark() before causing
 * a copy, then taken_since_mark() with a deadline, which reports any owner change queued after the
 * mark.
 */
#include "platform/linux/x11_clipboard_watch.h"

#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>

namespace tandrel::platform::x11 {

// Control must be held and Alt, Super and named keys must not. Ctrl+C and Ctrl+X qualify, and with
// Shift only "c" does, so Ctrl+Shift+X gives false.
bool takes_clipboard(const KeyChord& chord) {
    bool ctrl = false, shift = false, other = false;
    for (Modifier m : chord.modifiers) {
        ctrl |= m == Modifier::Control;
        shift |= m == Modifier::Shift;
        other |= m == Modifier::Alt || m == Modifier::Super;
    }
    if (!ctrl || other || chord.named != NamedKey::None) return false;
    if (shift) return chord.text == "c";
    return chord.text == "c" || chord.text == "x";
}

Result<std::unique_ptr<ClipboardWatch>> ClipboardWatch::open() {
    auto s = Session::open();
    if (!s) return std::move(s).take_error();
    xcb_connection_t* c = (*s)->c();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) return err("the X server has no XFIXES extension");
    // The version must be asked for before the extension's other requests.
    auto version = reply(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version) return err("the X server refused XFIXES");
    // Only owner changes of CLIPBOARD are selected, so any selection event that arrives means that
    // selection changed hands.
    xcb_xfixes_select_selection_input(c, (*s)->root(), (*s)->atom("CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    return std::unique_ptr<ClipboardWatch>(new ClipboardWatch(std::move(*s), ext->first_event));
}

void ClipboardWatch::mark() {
    // Every event the server sent before the round trip's answer is queued by then.
    s_->round_trip();
    s_->drain_events();
}

bool ClipboardWatch::taken_since_mark(Clock::time_point until) {
    // XFIXES event codes are offset by the extension's first event number, kept from open(). The
    // 0x7f mask drops the bit set on events sent by other clients.
    const std::uint8_t notify = first_event_ + XCB_XFIXES_SELECTION_NOTIFY;
    bool last_look = false;
    while (true) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(s_->c())) {
            bool taken = (e->response_type & 0x7f) == notify;
            std::free(e);
            if (taken) return true;
        }
        // A broken connection or a finished last look ends the wait without a change.
        if (last_look || s_->broken()) return false;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            // A change the server made before now may still be on its way.
            last_look = true;
            s_->round_trip();
            continue;
        }
        // Each sleep is capped at one second, so broken() and the deadline are checked at least
        // that often.
        pollfd fd{xcb_get_file_descriptor(s_->c()), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    }
}

}  // namespace tandrel::platform::x11
