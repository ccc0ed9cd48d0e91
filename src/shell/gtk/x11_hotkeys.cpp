#include "shell/gtk/x11_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is the result type.
#undef Status

#include <algorithm>
#include <optional>
#include <type_traits>

#include "shell/gtk/main_thread.h"
#include "shell/gtk/x11_keysym.h"

namespace tandrel::shell::gtk {

namespace {

constexpr unsigned kComboMask = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

unsigned x_mask(std::uint8_t modifiers) {
    unsigned mask = 0;
    if (modifiers & kControl) mask |= ControlMask;
    if (modifiers & kShift) mask |= ShiftMask;
    if (modifiers & kAlt) mask |= Mod1Mask;
    if (modifiers & kSuper) mask |= Mod4Mask;
    return mask;
}

// NumLock sits on whichever modifier the server's map gives it (usually Mod2).
unsigned find_numlock_mask(Display* dpy) {
    unsigned mask = 0;
    KeyCode numlock = XKeysymToKeycode(dpy, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map) return 0;
    for (int mod = 0; mod < 8 && numlock != 0; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[mod * map->max_keypermod + k] == numlock) mask = 1u << mod;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

template <class F>
auto on_main(F&& f) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        run_on_main_and_wait(f);
    } else {
        std::optional<R> out;
        run_on_main_and_wait([&] { out.emplace(f()); });
        return std::move(*out);
    }
}

}  // namespace

X11HotkeyService::X11HotkeyService(GdkDisplay* display)
    : display_(display), root_(gdk_get_default_root_window()) {
    Display* dpy = gdk_x11_display_get_xdisplay(display_);
    numlock_mask_ = find_numlock_mask(dpy);
    // Without this a held key reports a release before every repeated press.
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    gdk_window_add_filter(nullptr, &X11HotkeyService::filter, this);
}

X11HotkeyService::~X11HotkeyService() {
    gdk_window_remove_filter(nullptr, &X11HotkeyService::filter, this);
    std::lock_guard lock(table_lock_);
    for (const auto& e : table_)
        ungrab(e);
}

void X11HotkeyService::set_handler(Handler handler) {
    std::lock_guard lock(table_lock_);
    handler_ = std::move(handler);
}

Status X11HotkeyService::grab(Entry& entry) {
    Display* dpy = gdk_x11_display_get_xdisplay(display_);
    KeySym sym = keysym_of(entry.combo.key);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (code == 0) return err("no key on this keyboard for " + entry.combo.to_string());
    entry.keycode = code;
    entry.mask = x_mask(entry.combo.modifiers);
    Window root = gdk_x11_window_get_xid(root_);
    // A grab held by another client fails with BadAccess; trap it, or GDK's handler aborts.
    gdk_x11_display_error_trap_push(display_);
    for (unsigned extra : {0u, unsigned(LockMask), numlock_mask_, LockMask | numlock_mask_}) {
        XGrabKey(dpy, code, entry.mask | extra, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(dpy, False);
    int error = gdk_x11_display_error_trap_pop(display_);
    if (error == 0) return {};
    ungrab(entry);
    if (error == BadAccess) {
        return err("hot key " + entry.combo.to_string() + " is taken by another program");
    }
    return err("hot key " + entry.combo.to_string() + " refused by the X server (error " +
               std::to_string(error) + ")");
}

void X11HotkeyService::ungrab(const Entry& entry) {
    Display* dpy = gdk_x11_display_get_xdisplay(display_);
    Window root = gdk_x11_window_get_xid(root_);
    gdk_x11_display_error_trap_push(display_);
    for (unsigned extra : {0u, unsigned(LockMask), numlock_mask_, LockMask | numlock_mask_}) {
        XUngrabKey(dpy, entry.keycode, entry.mask | extra, root);
    }
    XSync(dpy, False);
    gdk_x11_display_error_trap_pop_ignored(display_);
}

Status X11HotkeyService::add(Entry entry) {
    std::lock_guard lock(table_lock_);
    auto taken = std::find_if(table_.begin(), table_.end(),
                              [&](const Entry& e) { return e.combo == entry.combo; });
    if (taken != table_.end()) {
        return err("hot key " + entry.combo.to_string() + " is already registered");
    }
    if (auto st = grab(entry); !st) return st;
    table_.push_back(std::move(entry));
    return {};
}

Status X11HotkeyService::register_combo(const KeyCombo& combo) {
    return on_main([&] { return add(Entry{combo, 0, 0, {}, {}}); });
}

Status X11HotkeyService::register_page(const KeyCombo& combo, std::string text, PageSink sink) {
    return on_main([&] { return add(Entry{combo, 0, 0, std::move(text), std::move(sink)}); });
}

Status X11HotkeyService::unregister_all() {
    return on_main([&]() -> Status {
        std::lock_guard lock(table_lock_);
        for (const auto& e : table_)
            ungrab(e);
        table_.clear();
        return {};
    });
}

void X11HotkeyService::unregister_combo(const KeyCombo& combo) {
    on_main([&] {
        std::lock_guard lock(table_lock_);
        auto it = std::find_if(table_.begin(), table_.end(),
                               [&](const Entry& e) { return e.combo == combo; });
        if (it == table_.end()) return;
        ungrab(*it);
        table_.erase(it);
    });
}

bool X11HotkeyService::is_registered(const KeyCombo& combo) {
    return on_main([&] {
        std::lock_guard lock(table_lock_);
        return std::any_of(table_.begin(), table_.end(),
                           [&](const Entry& e) { return e.combo == combo; });
    });
}

void X11HotkeyService::dispatch(unsigned keycode, unsigned state, KeyState key_state) {
    // The handler runs with the table lock held, as the service promises its users.
    std::lock_guard lock(table_lock_);
    auto it = table_.end();
    if (key_state == KeyState::Pressed) {
        // A held key repeats its press without a release in between. It stays one press,
        // as RegisterHotKey's MOD_NOREPEAT makes it on Windows: a held pause key would
        // otherwise flip the pause back and forth, and a held shortcut run again and again.
        if (held_.count(keycode)) return;
        unsigned mask = state & kComboMask;
        it = std::find_if(table_.begin(), table_.end(),
                          [&](const Entry& e) { return e.keycode == keycode && e.mask == mask; });
        if (it != table_.end()) held_[keycode] = it->combo;
    } else {
        // The modifiers are often let go first, so a release is matched by its key alone.
        auto held = held_.find(keycode);
        if (held == held_.end()) return;
        KeyCombo combo = held->second;
        held_.erase(held);
        it = std::find_if(table_.begin(), table_.end(),
                          [&](const Entry& e) { return e.combo == combo; });
    }
    if (it == table_.end()) return;
    Entry entry = *it;  // the callbacks must not touch the table; a copy keeps this safe anyway
    if (handler_) handler_(entry.combo, key_state);
    if (entry.page_sink) entry.page_sink(entry.page_text, key_state);
}

GdkFilterReturn X11HotkeyService::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
    auto* service = static_cast<X11HotkeyService*>(self);
    service->dispatch(ev->xkey.keycode, ev->xkey.state,
                      ev->type == KeyPress ? KeyState::Pressed : KeyState::Released);
    return GDK_FILTER_CONTINUE;
}

}  // namespace tandrel::shell::gtk
