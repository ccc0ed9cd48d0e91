/*
 * Finds an application's top-level window by matching its WM_CLASS and title against a name, and
 * brings a window to the front. Reading goes through blocking property, tree and attribute queries
 * on the Session. Activation first asks an EWMH window manager with a client message and polls
 * _NET_ACTIVE_WINDOW. When that does not work, it raises the window and sets input focus directly.
 */
#include "platform/linux/x11_windows.h"

#include <chrono>
#include <thread>
#include <vector>

#include "actions/lowercase.h"

namespace tandrel::platform::x11 {

namespace {

// How long wait_active polls for the manager to make the window active.
constexpr auto kWmAnswer = std::chrono::milliseconds(1000);

std::string property_text(Session& s, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    // The length is counted in 32-bit units, so at most 16 KiB of text is read. A missing property
    // has type NONE and gives empty text.
    auto r = reply(
        xcb_get_property_reply(s.c(), xcb_get_property(s.c(), 0, w, prop, type, 0, 4096), nullptr));
    if (!r || r->type == XCB_ATOM_NONE) return {};
    auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

std::vector<xcb_window_t> window_list(Session& s, xcb_window_t w, xcb_atom_t prop) {
    auto r = reply(xcb_get_property_reply(
        s.c(), xcb_get_property(s.c(), 0, w, prop, XCB_ATOM_WINDOW, 0, 65536), nullptr));
    std::vector<xcb_window_t> out;
    if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32) return out;
    auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes, and each window id takes four.
    out.assign(ids, ids + xcb_get_property_value_length(r.get()) / 4);
    return out;
}

// The window named by the root's _NET_SUPPORTING_WM_CHECK when it names itself back: an EWMH
// window manager is running.
bool ewmh_manager(Session& s) {
    xcb_atom_t check = s.atom("_NET_SUPPORTING_WM_CHECK");
    auto on_root = window_list(s, s.root(), check);
    if (on_root.empty()) return false;
    auto on_child = window_list(s, on_root[0], check);
    // A check window that no longer exists gives an empty list, so a leftover property from a
    // manager that has exited counts as no manager.
    return !on_child.empty() && on_child[0] == on_root[0];
}

bool viewable(Session& s, xcb_window_t w) {
    auto a =
        reply(xcb_get_window_attributes_reply(s.c(), xcb_get_window_attributes(s.c(), w), nullptr));
    // A failed query, as for a window already destroyed, counts as not viewable.
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<xcb_window_t> children(Session& s, xcb_window_t w) {
    auto r = reply(xcb_query_tree_reply(s.c(), xcb_query_tree(s.c(), w), nullptr));
    if (!r) return {};
    auto* kids = xcb_query_tree_children(r.get());
    return std::vector<xcb_window_t>(kids, kids + xcb_query_tree_children_length(r.get()));
}

struct Names {
    std::string instance, klass, title;
};

Names names_of(Session& s, xcb_window_t w) {
    Names n;
    std::string cls = property_text(s, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // WM_CLASS holds the instance and the class, each ended by a NUL: "gedit\0Gedit\0" gives
    // "gedit" and "Gedit". With no NUL, the whole text is the instance and the class stays empty.
    std::size_t nul = cls.find('\0');
    n.instance = cls.substr(0, nul);
    if (nul != std::string::npos) {
        std::string rest = cls.substr(nul + 1);
        n.klass = rest.substr(0, rest.find('\0'));
    }
    // Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME of any type.
    n.title = property_text(s, w, s.atom("_NET_WM_NAME"), s.atom("UTF8_STRING"));
    if (n.title.empty()) n.title = property_text(s, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    return n;
}

// Top-level client windows: the manager's list, else the root's shown children (one level
// down for a child that is a frame without a WM_CLASS of its own).
std::vector<xcb_window_t> candidates(Session& s) {
    auto managed = window_list(s, s.root(), s.atom("_NET_CLIENT_LIST"));
    // The manager's list is used without the viewable filter, so minimised clients count too.
    if (!managed.empty()) return managed;
    std::vector<xcb_window_t> out;
    for (xcb_window_t w : children(s, s.root())) {
        if (!viewable(s, w)) continue;
        if (!property_text(s, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty()) {
            out.push_back(w);
            continue;
        }
        for (xcb_window_t c : children(s, w))
            if (!property_text(s, c, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty()) out.push_back(c);
    }
    return out;
}

bool wait_active(Session& s, xcb_window_t w) {
    xcb_atom_t active = s.atom("_NET_ACTIVE_WINDOW");
    auto until = std::chrono::steady_clock::now() + kWmAnswer;
    // Polls every 10 ms, since the activation request itself gets no reply.
    while (std::chrono::steady_clock::now() < until) {
        auto now = window_list(s, s.root(), active);
        if (!now.empty() && now[0] == w) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Status raise_and_focus(Session& s, xcb_window_t w) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Raising is unchecked. Only the focus request is checked, which flushes and waits for its
    // error or success.
    xcb_configure_window(s.c(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_generic_error_t* e = xcb_request_check(
        s.c(),
        xcb_set_input_focus_checked(s.c(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME));
    if (e) {
        int code = e->error_code;
        std::free(e);
        return err("cannot focus the window (X error " + std::to_string(code) + ")");
    }
    return {};
}

}  // namespace

Match match_window(std::string_view name, std::string_view instance, std::string_view klass,
                   std::string_view title) {
    using actions::unicode_lowercase;
    std::string n = unicode_lowercase(name);
    // An empty name would equal every empty class or title, so it matches nothing.
    if (n.empty()) return Match::None;
    if (unicode_lowercase(instance) == n || unicode_lowercase(klass) == n) return Match::Class;
    std::string t = unicode_lowercase(title);
    if (t == n) return Match::Title;
    // Prefix and suffix need a strictly longer title, because an equal title has already returned
    // Title. "home - mozilla firefox" (22 bytes) against "mozilla firefox" (15) fails the prefix
    // test and passes the suffix test.
    if (t.size() > n.size() && t.compare(0, n.size(), n) == 0) return Match::TitlePrefix;
    if (t.size() > n.size() && t.compare(t.size() - n.size(), n.size(), n) == 0)
        return Match::TitleSuffix;
    return Match::None;
}

xcb_window_t find_app_window(Session& s, std::string_view name) {
    xcb_window_t best = XCB_WINDOW_NONE;
    Match best_match = Match::None;
    for (xcb_window_t w : candidates(s)) {
        Names n = names_of(s, w);
        Match m = match_window(name, n.instance, n.klass, n.title);
        // Match enumerators rank by value, smaller being better. The strict comparison keeps the
        // first window among equal matches.
        if (m != Match::None && (best_match == Match::None || m < best_match)) {
            best = w;
            best_match = m;
        }
    }
    return best;
}

Status activate_window(Session& s, xcb_window_t w) {
    if (ewmh_manager(s)) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = s.atom("_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2;  // from a pager-like tool: managers honour these without a timestamp
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with the substructure masks, where the manager takes such requests. The
        // flush sends it before polling begins.
        xcb_send_event(s.c(), 0, s.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(s.c());
        if (wait_active(s, w)) return {};
    }
    // Also reached when the manager did not make the window active within kWmAnswer.
    return raise_and_focus(s, w);
}

}  // namespace tandrel::platform::x11
