#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/global_hotkeys.h"

namespace tandrel::shell::windows {

// The virtual-key code of a key, and the RegisterHotKey modifier flags of a modifier set
// (MOD_NOREPEAT included: a held key is one press).
UINT virtual_key(Code key);
UINT hotkey_modifiers(std::uint8_t modifiers);

// The ids RegisterHotKey takes from an application.
inline constexpr int kFirstHotkeyId = 1;
inline constexpr int kLastHotkeyId = 0xBFFF;

// The smallest id in that range that `used` does not hold, or 0 when every one is taken. Every
// save and pause toggle registers the whole table again, so ids that only grew would leave the
// range in a long session.
int free_hotkey_id(std::vector<int> used);

// The global hot-key service on RegisterHotKey. Its message-only window belongs to the thread
// that makes the service, the one that runs the message loop; calls from other threads are
// carried out there while the caller waits. One table holds the host's and the page's
// combinations; a combination is held by one side at a time.
class WinHotkeyService : public GlobalHotkeyService {
public:
    using PageSink = std::function<void(const std::string& text, KeyState state)>;

    WinHotkeyService();
    ~WinHotkeyService() override;
    WinHotkeyService(const WinHotkeyService&) = delete;
    WinHotkeyService& operator=(const WinHotkeyService&) = delete;

    void set_handler(Handler handler);

    Status register_combo(const KeyCombo& combo) override;
    Status unregister_all() override;

    Status register_page(const KeyCombo& combo, std::string text, PageSink sink);
    void unregister_combo(const KeyCombo& combo);
    bool is_registered(const KeyCombo& combo);

    HWND window() const { return window_; }

private:
    struct Entry {
        KeyCombo combo;
        int id = 0;
        std::string page_text;  // empty: the host's
        PageSink page_sink;
    };

    template <class F>
    auto on_owner(F&& f) -> decltype(f());
    Status add(Entry entry);
    void pressed(int id, LPARAM keys);
    void released(const KeyCombo& combo);
    void call(const Entry& entry, KeyState state);
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    DWORD owner_;
    HWND window_ = nullptr;
    // The table lock, shared with the threads that wait for releases, which may outlive us.
    struct Shared {
        std::recursive_mutex lock;
        bool alive = true;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<Entry> table_;
    Handler handler_;
};

}  // namespace tandrel::shell::windows
