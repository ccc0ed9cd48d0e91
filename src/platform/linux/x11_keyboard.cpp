#include "platform/linux/x11_keyboard.h"

// xkb.h names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "common/utf8.h"

namespace tandrel::platform::x11 {

namespace {

constexpr Keysym kShiftL = 0xffe1;
constexpr Keysym kCapsLock = 0xffe5;
constexpr auto kHeldWait = std::chrono::milliseconds(1500);
constexpr auto kClientWait = std::chrono::milliseconds(2000);
// How often keys held are looked at when the server sends no key events.
constexpr auto kLookAgain = std::chrono::milliseconds(10);

struct KeyboardState {
    int group = 0;
    bool caps_locked = false;
};

KeyboardState keyboard_state(xcb_connection_t* c) {
    KeyboardState st;
    auto use = reply(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported) return st;
    auto r =
        reply(xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!r) return st;
    st.group = r->group;
    st.caps_locked = (r->lockedMods & XCB_MOD_MASK_LOCK) != 0;
    return st;
}

// The focused top-level window when its client answers _NET_WM_PING, else XCB_WINDOW_NONE.
xcb_window_t pingable_focus(Session& s) {
    auto focus = reply(xcb_get_input_focus_reply(s.c(), xcb_get_input_focus(s.c()), nullptr));
    xcb_atom_t protocols = s.atom("WM_PROTOCOLS"), ping = s.atom("_NET_WM_PING");
    xcb_window_t w = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
    while (w != XCB_WINDOW_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != s.root()) {
        auto p = reply(xcb_get_property_reply(
            s.c(), xcb_get_property(s.c(), 0, w, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
        if (p && p->format == 32) {
            auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p.get()));
            for (int i = 0; i < xcb_get_property_value_length(p.get()) / 4; ++i)
                if (atoms[i] == ping) return w;
        }
        auto tree = reply(xcb_query_tree_reply(s.c(), xcb_query_tree(s.c(), w), nullptr));
        w = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
    }
    return XCB_WINDOW_NONE;
}

}  // namespace

bool Keyboard::client_caught_up() {
    xcb_window_t w = pingable_focus(s_);
    if (w == XCB_WINDOW_NONE) return false;
    if (!watching_root_) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(s_.c(), s_.root(), XCB_CW_EVENT_MASK, &mask);
        watching_root_ = true;
    }
    const xcb_atom_t protocols = s_.atom("WM_PROTOCOLS"), ping = s_.atom("_NET_WM_PING");
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = protocols;
    ev.data.data32[0] = ping;
    ev.data.data32[1] = ++ping_serial_;  // echoed back: tells this answer from older ones
    ev.data.data32[2] = w;
    xcb_send_event(s_.c(), 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(s_.c());
    auto until = Clock::now() + kClientWait;
    while (auto e = s_.next_event(until)) {
        auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(e.get());
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && cm->type == protocols &&
            cm->data.data32[0] == ping && cm->data.data32[1] == ping_serial_)
            return true;
    }
    return false;
}

void Keyboard::settle_before_change(Clock::time_point last_use) {
    // The client answering a ping has translated every key press sent before it; otherwise
    // only time can tell.
    if (client_caught_up()) return;
    s_.round_trip();
    auto since = Clock::now() - last_use;
    if (since < kSpareQuarantine) std::this_thread::sleep_for(kSpareQuarantine - since);
}

Status Keyboard::read_map() {
    xcb_connection_t* c = s_.c();
    if (!xcb_get_extension_data(c, &xcb_test_id) ||
        !xcb_get_extension_data(c, &xcb_test_id)->present)
        return err("the X server has no XTEST extension");
    const xcb_setup_t* setup = s_.setup();
    min_code_ = setup->min_keycode;
    auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto map = reply(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min_code_, count), nullptr));
    auto mods = reply(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map || !mods) return err("cannot read the keyboard map");
    KeyboardState state = keyboard_state(c);
    caps_locked_ = state.caps_locked;

    const int width = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int codes = xcb_get_keyboard_mapping_keysyms_length(map.get()) / std::max(width, 1);
    // The columns of the current group: the core map holds two per group, for groups 1 and 2.
    int first_column = state.group == 0 ? 0 : state.group == 1 ? 2 : -1;

    modifier_keys_.clear();
    const xcb_keycode_t* mod_codes = xcb_get_modifier_mapping_keycodes(mods.get());
    for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mods.get()); ++i)
        if (mod_codes[i]) modifier_keys_.push_back(mod_codes[i]);

    places_.clear();
    std::vector<Spare> spares;
    for (int column = 0; column < 2; ++column) {
        for (int k = 0; k < codes; ++k) {
            const xcb_keysym_t* row = syms + k * width;
            auto code = static_cast<std::uint8_t>(min_code_ + k);
            if (column == 0 && std::all_of(row, row + width, [](auto s) { return s == 0; }) &&
                std::find(modifier_keys_.begin(), modifier_keys_.end(), code) ==
                    modifier_keys_.end())
                spares.push_back({code});
            if (first_column < 0 || first_column + column >= width) continue;
            Keysym ks = row[first_column + column];
            if (ks != kNoSymbol) places_.try_emplace(ks, Place{code, column == 1});
        }
    }
    // Keep what is known about spares still in use (their last press) across refreshes.
    for (Spare& fresh : spares) {
        auto old = std::find_if(spares_.begin(), spares_.end(),
                                [&](const Spare& o) { return o.code == fresh.code; });
        if (old != spares_.end()) fresh.used = old->used;
    }
    spares_ = std::move(spares);

    auto shift = places_.find(kShiftL);
    shift_code_ = shift != places_.end()        ? shift->second.code
                  : mods->keycodes_per_modifier ? mod_codes[0]
                                                : 0;
    auto caps = places_.find(kCapsLock);
    caps_code_ = caps != places_.end() ? caps->second.code : 0;
    return {};
}

bool Keyboard::is_modifier(std::uint8_t code) const {
    return std::find(modifier_keys_.begin(), modifier_keys_.end(), code) != modifier_keys_.end();
}

KeySet Keyboard::xtest_keys() {
    if (!input_.xtest()) return {};
    return input_.keys_down({input_.xtest()}).front().down;
}

void Keyboard::key(bool down, std::uint8_t code) {
    xcb_test_fake_input(s_.c(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    if (down && flush_next_) {
        flush_next_ = false;
        xcb_flush(s_.c());
    }
}

// True when request number `seq` is `from` or a later one, in their wrapping order.
static bool at_or_after(std::uint32_t seq, std::uint32_t from) {
    return static_cast<std::int32_t>(seq - from) >= 0;
}

bool Keyboard::wait_keys_up(Clock::time_point until) {
    if (!input_.can_watch()) {
        // Nothing wakes the wait: it looks again now and then.
        while (keys_down_on_core(s_).any()) {
            if (s_.broken() || Clock::now() >= until) return false;
            std::this_thread::sleep_for(kLookAgain);
        }
        return !s_.broken();
    }
    // The core keyboard follows the last key event of any of its devices, so the raw key events
    // after the reading tell each change: the last release goes without asking again.
    std::uint32_t asked = 0;
    KeySet down = keys_down_on_core(s_, &asked);
    while (down.any()) {
        if (s_.broken() || Clock::now() >= until) return false;
        for (auto e = s_.next_event(until); e; e = s_.next_event(Clock::time_point{}))
            if (std::optional<RawKey> raw = input_.raw_key(e.get()))
                if (at_or_after(raw->sequence, asked)) down[raw->code] = raw->down;
    }
    return !s_.broken();
}

Status Keyboard::begin() {
    released_.clear();
    s_.drain_events();
    if (Status st = read_map(); !st) return st;
    input_.refresh();
    // Watching starts before the keys are read: no release after the reading goes unseen.
    input_.watch(true);
    // Modifiers down now (the hot key's, as a rule) would reach what is typed, so they go up for
    // the operation, whether hands hold them or a tool holds them through XTEST. So do keys the
    // XTEST device holds that the core keyboard does not (hands let go of them after a tool
    // pressed them): XTEST would take a press of them for a repeat and drop it.
    KeySet core = keys_down_on_core(s_);
    KeySet xtest = xtest_keys();
    for (int i = min_code_; i < 256; ++i) {
        auto code = static_cast<std::uint8_t>(i);
        bool modifier = core[code] && is_modifier(code);
        if (modifier) released_.push_back(code);
        if (modifier || (xtest[code] && !core[code])) key(false, code);
    }
    // Other keys are waited for: while a hot key's own key is down, its grab sends every key
    // press to the host, not to the focused window, and a press of it would fire it again.
    if (!wait_keys_up(Clock::now() + kHeldWait)) {
        bool alive = give_back();
        return err(alive ? "keys are still held down" : "connection to the X server lost");
    }
    input_.watch(false);
    flush_next_ = true;
    if (caps_locked_ && caps_code_) {
        key(true, caps_code_);
        key(false, caps_code_);
    }
    return {};
}

Status Keyboard::finish(Status result) {
    restore_spares();
    if (caps_locked_ && caps_code_) {
        key(true, caps_code_);
        key(false, caps_code_);
    }
    bool alive = give_back();
    if (result && !alive) return err("connection to the X server lost");
    return result;
}

bool Keyboard::give_back() {
    flush_next_ = false;
    // Nothing stays down through XTEST: a key it holds now is the operation's own, left by a
    // failure, or a tool's, which the server cannot tell from the operation's. First, so that
    // hands holding the same key get it back below.
    KeySet xtest = xtest_keys();
    for (int code = 0; code < 256; ++code)
        if (xtest[code]) key(false, static_cast<std::uint8_t>(code));
    press_again_held();
    input_.watch(false);
    released_.clear();
    bool alive = s_.round_trip();
    s_.drain_events();
    return alive;
}

// True when request number `seq` is `from` or later, but before `to`.
static bool between(std::uint32_t seq, std::uint32_t from, std::uint32_t to) {
    return at_or_after(seq, from) && !at_or_after(seq, to);
}

void Keyboard::press_again_held() {
    if (released_.empty() || input_.hands().empty()) return;
    input_.watch(true);
    // A modifier that a keyboard of the user's still holds goes down again as that keyboard's
    // own. Pressed through XTEST, it would stay down on the XTEST device after the hands let go,
    // and XTEST would drop the next press of it as a repeat. That keyboard holds it already, so
    // it first lets go of it there, unseen: the core keyboard does not hold it.
    struct Again {
        std::uint16_t device;
        std::uint8_t code;
        std::uint32_t asked, pressed;
        int moves = 0;
    };
    std::vector<Again> again;
    KeySet core = keys_down_on_core(s_);
    for (const DeviceKeys& hand : input_.keys_down(input_.hands())) {
        for (std::uint8_t code : released_) {
            if (!hand.down[code] || core[code]) continue;
            input_.send_as(hand.device, false, code);
            again.push_back(
                {hand.device, code, hand.sequence, input_.send_as(hand.device, true, code)});
        }
    }
    if (again.empty() || !s_.round_trip()) return;
    // A key let go between the question and the press is down for good now. The key events in
    // between tell: one release more than presses, beside the release sent here.
    while (auto e = s_.next_event(Clock::time_point{})) {
        std::optional<RawKey> raw = input_.raw_key(e.get());
        if (!raw) continue;
        for (Again& a : again)
            if (raw->device == a.device && raw->code == a.code &&
                between(raw->sequence, a.asked, a.pressed))
                a.moves += raw->down ? -1 : 1;
    }
    for (const Again& a : again)
        if (a.moves > 1) input_.send_as(a.device, false, a.code);
}

void Keyboard::map_spare(Spare& spare) {
    // Level 1 plain, level 2 with Shift, in every group (the one group wraps).
    xcb_change_keyboard_mapping(s_.c(), 1, spare.code, 2, spare.syms);
}

// The position in `ahead` where `ks` is next needed, or past its end.
static std::size_t next_use(const std::vector<Keysym>& ahead, std::size_t from, Keysym ks) {
    for (std::size_t i = from; i < ahead.size(); ++i)
        if (ahead[i] == ks) return i;
    return ahead.size();
}

Result<Keyboard::Place> Keyboard::spare_for(Keysym ks, const std::vector<Keysym>& ahead,
                                            std::size_t from) {
    if (spares_.empty()) return err("no spare key code for a character not on the keyboard map");
    for (const Spare& s : spares_)
        for (int level = 0; level < 2; ++level)
            if (s.syms[level] == ks) return Place{s.code, level == 1};
    // An empty slot, else the one needed again furthest ahead (least recently used among
    // those not needed again): each change of the map makes every client reload it.
    Spare* victim = nullptr;
    int victim_level = 0;
    std::size_t victim_next = 0;
    for (Spare& s : spares_) {
        for (int level = 0; level < 2; ++level) {
            if (s.syms[level] == kNoSymbol) {
                victim = &s;
                victim_level = level;
                victim_next = SIZE_MAX;
                break;
            }
            std::size_t next = next_use(ahead, from, s.syms[level]);
            if (!victim || next > victim_next || (next == victim_next && s.used < victim->used)) {
                victim = &s;
                victim_level = level;
                victim_next = next;
            }
        }
        if (victim_next == SIZE_MAX) break;
    }
    if (victim->syms[victim_level] != kNoSymbol) settle_before_change(victim->used);
    victim->syms[victim_level] = ks;
    map_spare(*victim);
    return Place{victim->code, victim_level == 1};
}

void Keyboard::restore_spares() {
    Clock::time_point last{};
    for (const Spare& s : spares_)
        if (s.syms[0] != kNoSymbol || s.syms[1] != kNoSymbol) last = std::max(last, s.used);
    if (last == Clock::time_point{}) return;
    settle_before_change(last);
    for (Spare& s : spares_) {
        if (s.syms[0] == kNoSymbol && s.syms[1] == kNoSymbol) continue;
        s.syms[0] = s.syms[1] = kNoSymbol;
        map_spare(s);
    }
}

Status Keyboard::tap(Keysym ks, bool shift_held, const std::vector<Keysym>& ahead,
                     std::size_t from) {
    Place place{};
    if (auto at = places_.find(ks); at != places_.end()) {
        place = at->second;
    } else {
        auto spare = spare_for(ks, ahead, from);
        if (!spare) return std::move(spare).take_error();
        place = *spare;
    }
    bool shift = place.shift && !shift_held;
    if (shift && !shift_code_) return err("no Shift key on the keyboard map");
    if (shift) key(true, shift_code_);
    key(true, place.code);
    key(false, place.code);
    if (shift) key(false, shift_code_);
    for (Spare& s : spares_)
        if (s.code == place.code) s.used = Clock::now();
    return {};
}

Status Keyboard::type(std::string_view utf8) {
    std::vector<Keysym> keysyms;
    for (std::size_t i = 0; i < utf8.size();) {
        Utf8Char ch = decode_utf8(utf8, i);
        i += ch.len;
        // CR LF is one line break.
        if (ch.cp == '\r' && i < utf8.size() && utf8[i] == '\n') continue;
        keysyms.push_back(keysym_for_char(ch.cp));
    }
    if (Status st = begin(); !st) return st;
    Status result;
    for (std::size_t i = 0; i < keysyms.size() && result; ++i)
        result = tap(keysyms[i], false, keysyms, i + 1);
    return finish(std::move(result));
}

Status Keyboard::press_chord(const KeyChord& chord) {
    if (Status st = begin(); !st) return st;
    std::vector<std::uint8_t> down;
    bool shift_held = false;
    Status result;
    for (Modifier m : chord.modifiers) {
        auto at = places_.find(keysym_for_modifier(m));
        if (at == places_.end()) {
            static constexpr const char* kNames[] = {"Control", "Shift", "Alt", "Super"};
            result =
                err(std::string("no ") + kNames[static_cast<int>(m)] + " key on the keyboard map");
            break;
        }
        if (std::find(down.begin(), down.end(), at->second.code) != down.end()) continue;
        key(true, at->second.code);
        down.push_back(at->second.code);
        shift_held |= m == Modifier::Shift;
    }
    std::size_t rest = 0;
    if (result) {
        if (chord.named != NamedKey::None) {
            result = tap(keysym_for_key(chord.named), shift_held, {}, 0);
        } else if (!chord.text.empty()) {
            Utf8Char first = decode_utf8(chord.text, 0);
            rest = first.len;
            result = tap(keysym_for_char(first.cp), shift_held, {}, 0);
        }
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it)
        key(false, *it);
    for (std::size_t i = rest; i < chord.text.size() && result;) {
        Utf8Char ch = decode_utf8(chord.text, i);
        i += ch.len;
        result = tap(keysym_for_char(ch.cp), false, {}, 0);
    }
    return finish(std::move(result));
}

}  // namespace tandrel::platform::x11
