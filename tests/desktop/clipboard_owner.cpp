// An application that copies, for the clipboard tests: a window that takes the keyboard focus and
// owns the CLIPBOARD selection the way an editor does, at a pace the test sets. It records what
// happens as lines of <dir>/events ("focus-in", "copy", "owned", "request", "answered",
// "cleared"). Usage:
//   clipboard_owner <dir> <title> [--stale TEXT] [--copy TEXT] [--own-after MS]
//                   [--answer-after MS|never] [--no-focus]
// --stale: owns the CLIPBOARD with TEXT from the start (as the clipboard before the copy).
// --copy: on Ctrl+C, takes the CLIPBOARD again (the same window) with TEXT, MS after the key.
// --answer-after: each request for the text is answered that long after it came, or never.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

FILE* g_events = nullptr;

void note(const char* line) {
    std::fprintf(g_events, "%s\n", line);
    std::fflush(g_events);
}

struct Options {
    std::optional<std::string> stale, copy;
    int own_after = 0;
    int answer_after = 0;  // -1: never
    bool focus = true;
};

bool read_options(int argc, char** argv, Options& o) {
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-focus") {
            o.focus = false;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string v = argv[++i];
        if (a == "--stale")
            o.stale = v;
        else if (a == "--copy")
            o.copy = v;
        else if (a == "--own-after")
            o.own_after = std::atoi(v.c_str());
        else if (a == "--answer-after")
            o.answer_after = v == "never" ? -1 : std::atoi(v.c_str());
        else
            return false;
    }
    return true;
}

class Owner {
public:
    Owner(xcb_connection_t* c, const Options& o) : c_(c), o_(o) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        w_ = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                              XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w_, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        clipboard_ = atom("CLIPBOARD");
        utf8_ = atom("UTF8_STRING");
        targets_ = atom("TARGETS");
        text_ = o.stale.value_or("");
    }
    xcb_window_t window() const { return w_; }

    void own() {
        xcb_set_selection_owner(c_, w_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        note("owned");
    }

    // Handles one event; false when the window is gone.
    bool handle(xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
            case XCB_MAP_NOTIFY:
                if (o_.focus) xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, w_, XCB_CURRENT_TIME);
                xcb_flush(c_);
                break;
            case XCB_FOCUS_IN:
                note("focus-in");
                break;
            case XCB_KEY_PRESS: {
                auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
                if ((k->state & XCB_MOD_MASK_CONTROL) && keysym(k->detail) == 'c' && o_.copy) {
                    note("copy");
                    own_at_ = Clock::now() + std::chrono::milliseconds(o_.own_after);
                }
                break;
            }
            case XCB_SELECTION_REQUEST: {
                note("request");
                // Answered with the text owned when it came, as a slow application would.
                pending_.push_back({*reinterpret_cast<xcb_selection_request_event_t*>(e), text_,
                                    Clock::now() + std::chrono::milliseconds(o_.answer_after)});
                break;
            }
            case XCB_SELECTION_CLEAR:
                note("cleared");
                break;
            case XCB_DESTROY_NOTIFY:
                return false;
        }
        return true;
    }

    // Does what has come due; the milliseconds until the next thing due, or -1.
    int run_due() {
        auto now = Clock::now();
        if (own_at_ && *own_at_ <= now) {
            own_at_.reset();
            text_ = *o_.copy;
            own();
        }
        while (o_.answer_after >= 0 && !pending_.empty() && pending_.front().due <= now) {
            answer(pending_.front().request, pending_.front().text);
            pending_.pop_front();
        }
        std::optional<Clock::time_point> next = own_at_;
        if (o_.answer_after >= 0 && !pending_.empty() && (!next || pending_.front().due < *next))
            next = pending_.front().due;
        if (!next) return -1;
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1);
    }

private:
    struct Pending {
        xcb_selection_request_event_t request;
        std::string text;
        Clock::time_point due;
    };

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }

    uint32_t keysym(xcb_keycode_t code) {
        auto* r =
            xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, code, 1), nullptr);
        uint32_t ks = r && xcb_get_keyboard_mapping_keysyms_length(r) > 0
                          ? xcb_get_keyboard_mapping_keysyms(r)[0]
                          : 0;
        std::free(r);
        return ks;
    }

    void answer(const xcb_selection_request_event_t& r, const std::string& text) {
        xcb_atom_t property = r.property == XCB_ATOM_NONE ? r.target : r.property;
        if (r.target == targets_) {
            const xcb_atom_t list[] = {targets_, utf8_, XCB_ATOM_STRING};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                                3, list);
        } else if (r.target == utf8_ || r.target == XCB_ATOM_STRING) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                                static_cast<uint32_t>(text.size()), text.data());
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&n));
        xcb_flush(c_);
        note("answered");
    }

    xcb_connection_t* c_;
    const Options& o_;
    xcb_window_t w_;
    xcb_atom_t clipboard_, utf8_, targets_;
    std::string text_;
    std::optional<Clock::time_point> own_at_;
    std::deque<Pending> pending_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc < 3 || !read_options(argc, argv, o)) return 2;
    g_events = std::fopen((std::string(argv[1]) + "/events").c_str(), "a");
    if (!g_events) return 1;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    Owner owner(c, o);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner.window(), XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, static_cast<uint32_t>(std::strlen(argv[2])), argv[2]);
    if (o.stale) owner.own();
    xcb_map_window(c, owner.window());
    xcb_flush(c);
    note("shown");
    while (true) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            bool alive = owner.handle(e);
            std::free(e);
            if (!alive) return 0;
        }
        if (xcb_connection_has_error(c)) return 0;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, owner.run_due());
    }
}
