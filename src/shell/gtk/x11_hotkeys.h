#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/global_hotkeys.h"

namespace tandrel::shell::gtk {

// The global hot-key service on X11: passive key grabs on the root window. One table holds
// the host's and the page's combinations; a combination is held by one side at a time.
// Every operation runs on the GTK main thread (callers elsewhere wait for it there).
class X11HotkeyService : public GlobalHotkeyService {
public:
    // Where a press of one of the page's hot keys goes: its text as the page wrote it.
    using PageSink = std::function<void(const std::string& text, KeyState state)>;

    explicit X11HotkeyService(GdkDisplay* display);
    ~X11HotkeyService() override;
    X11HotkeyService(const X11HotkeyService&) = delete;
    X11HotkeyService& operator=(const X11HotkeyService&) = delete;

    void set_handler(Handler handler);

    Status register_combo(const KeyCombo& combo) override;
    Status unregister_all() override;

    // The page's side of the same table. The page may release any combination, its own or
    // the host's, as it may release them all.
    Status register_page(const KeyCombo& combo, std::string text, PageSink sink);
    void unregister_combo(const KeyCombo& combo);
    bool is_registered(const KeyCombo& combo);

private:
    struct Entry {
        KeyCombo combo;
        unsigned keycode = 0;
        unsigned mask = 0;
        std::string page_text;  // empty: the host's
        PageSink page_sink;
    };

    Status grab(Entry& entry);
    void ungrab(const Entry& entry);
    Status add(Entry entry);
    void dispatch(unsigned keycode, unsigned state, KeyState key_state);
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    GdkDisplay* display_;
    GdkWindow* root_;
    unsigned numlock_mask_ = 0;
    std::recursive_mutex table_lock_;
    std::vector<Entry> table_;
    std::map<unsigned, KeyCombo> held_;  // pressed and not yet released, by key code
    Handler handler_;
};

}  // namespace tandrel::shell::gtk
