/*
 * Reads the X11 CLIPBOARD selection as UTF-8 text within a time limit. read_clipboard checks for
 * an owner, makes a Receiver window and has convert ask for UTF8_STRING, then STRING (Latin-1) if
 * the owner refuses. Each answer lands in a property on the Receiver, which take_property reads
 * and deletes, while wait_event pumps the connection for the SelectionNotify and, in INCR
 * transfers, the PropertyNotify events. Both conversions share one deadline, so the whole read
 * stays within `limit`.
 */
#include "platform/linux/x11_clipboard.h"

#include <poll.h>

#include <optional>

namespace tandrel::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// A hidden window of our own to receive the converted text as a property.
class Receiver {
public:
    // Listening for property changes is what lets convert see each INCR piece arrive on this
    // window.
    explicit Receiver(Session& s) : s_(s), w_(xcb_generate_id(s.c())) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(s.c(), XCB_COPY_FROM_PARENT, w_, s.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
    }
    ~Receiver() {
        // The flush sends the destroy out, since no later request may do it.
        xcb_destroy_window(s_.c(), w_);
        xcb_flush(s_.c());
    }
    xcb_window_t id() const { return w_; }

private:
    Session& s_;
    xcb_window_t w_;
};

// The next event for which `want` holds, or nullptr when the deadline passes first.
template <class Pred>
xcb_generic_event_t* wait_event(Session& s, Clock::time_point until, Pred want) {
    // Requests queued by the caller, such as the conversion, must go out before waiting, or the
    // owner never sees them.
    xcb_flush(s.c());
    while (true) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(s.c())) {
            if (want(e)) return e;
            std::free(e);
        }
        if (s.broken()) return nullptr;
        // Truncated to whole milliseconds, so less than 1 ms left already counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd fd{xcb_get_file_descriptor(s.c()), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

struct Chunk {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
};

// Reads and deletes the property.
Chunk take_property(Session& s, xcb_window_t w, xcb_atom_t prop) {
    Chunk out;
    // Delete flag 1 removes the property once read; in an INCR transfer that deletion tells the
    // owner to send the next piece. The length, in 32-bit units, covers any size.
    auto r = reply(xcb_get_property_reply(
        s.c(), xcb_get_property(s.c(), 1, w, prop, XCB_ATOM_ANY, 0, UINT32_MAX / 4), nullptr));
    if (!r) return out;
    out.type = r->type;
    auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
    // The value length counts items of `format` bits: 100 items of format 32 are 400 bytes.
    out.bytes.assign(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())) *
                               (r->format ? r->format / 8 : 1));
    return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // Each Latin-1 byte is its own code point, so 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// "in 2 s", "in 1500 ms".
std::string in(std::chrono::milliseconds limit) {
    auto ms = limit.count();
    return ms % 1000 == 0 ? "in " + std::to_string(ms / 1000) + " s"
                          : "in " + std::to_string(ms) + " ms";
}

// One conversion to `target`; nullopt when the owner refuses it.
Result<std::optional<std::string>> convert(Session& s, xcb_window_t w, xcb_atom_t selection,
                                           xcb_atom_t target, Clock::time_point until,
                                           std::chrono::milliseconds limit) {
    xcb_atom_t prop = s.atom("TANDREL_SELECTION");
    xcb_convert_selection(s.c(), w, selection, target, prop, XCB_CURRENT_TIME);
    // The top bit of response_type marks events sent by another client, as the owner's
    // SelectionNotify is; masking it keeps those.
    xcb_generic_event_t* e = wait_event(s, until, [&](xcb_generic_event_t* ev) {
        return (ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<xcb_selection_notify_event_t*>(ev)->requestor == w;
    });
    if (!e) return err("the clipboard owner did not answer " + in(limit));
    // Copied out before the event is freed.
    auto notify = *reinterpret_cast<xcb_selection_notify_event_t*>(e);
    std::free(e);
    // A NONE property means the owner refused this target, which lets the caller try another.
    if (notify.property == XCB_ATOM_NONE) return std::optional<std::string>();
    Chunk first = take_property(s, w, prop);
    if (first.type != s.atom("INCR")) return std::optional<std::string>(std::move(first.bytes));
    // Large texts come in pieces: each new value of the property, until an empty one.
    std::string all;
    while (true) {
        xcb_generic_event_t* p = wait_event(s, until, [&](xcb_generic_event_t* ev) {
            auto* pe = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            return (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && pe->window == w &&
                   pe->atom == prop && pe->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!p) return err("the clipboard owner did not finish its transfer " + in(limit));
        std::free(p);
        Chunk piece = take_property(s, w, prop);
        // An empty piece ends the INCR transfer.
        if (piece.bytes.empty()) return std::optional<std::string>(std::move(all));
        all += piece.bytes;
    }
}

}  // namespace

Result<std::string> read_clipboard(Session& s, std::chrono::milliseconds limit) {
    xcb_atom_t clipboard = s.atom("CLIPBOARD");
    auto owner = reply(
        xcb_get_selection_owner_reply(s.c(), xcb_get_selection_owner(s.c(), clipboard), nullptr));
    // No owner means an empty clipboard, not an error.
    if (!owner || owner->owner == XCB_WINDOW_NONE) return std::string();
    Receiver receiver(s);
    // One deadline for both conversions: a slow UTF8_STRING refusal leaves less time for STRING.
    auto until = Clock::now() + limit;
    auto utf8 = convert(s, receiver.id(), clipboard, s.atom("UTF8_STRING"), until, limit);
    if (!utf8) return std::move(utf8).take_error();
    if (*utf8) return std::move(**utf8);
    auto latin1 = convert(s, receiver.id(), clipboard, XCB_ATOM_STRING, until, limit);
    if (!latin1) return std::move(latin1).take_error();
    return *latin1 ? latin1_to_utf8(**latin1) : std::string();
}

}  // namespace tandrel::platform::x11
