/*
 * Registers global hot keys on a message-only window and turns WM_HOTKEY messages into Pressed and
 * Released callbacks. Every change to the table goes through on_owner, which runs the work at once
 * on the owning thread and otherwise sends kRunOnOwner so that proc runs it there. add checks a
 * combination, takes the lowest free id and registers it. pressed matches a message to its entry,
 * calls the handlers, then starts a thread that polls the key and calls released once the key is
 * up. One recursive lock, shared with those threads, guards the table, the handler and an alive
 * flag.
 */
#include "shell/windows/win_hotkeys.h"

#include <algorithm>
#include <thread>
#include <type_traits>

#include "platform/windows/wide.h"

namespace tandrel::shell::windows {

namespace {

constexpr wchar_t kClass[] = L"TandrelHotkeys";
// A private message whose LPARAM points at a std::function in the sender's frame; proc calls it on
// the owner thread.
constexpr UINT kRunOnOwner = WM_APP + 1;

}  // namespace

UINT virtual_key(Code key) {
    auto k = static_cast<unsigned>(key);
    // This treats the letters as the first values of Code, so the k-th letter maps to 'A'+k; value
    // 2 gives 'C'.
    if (key <= Code::KeyZ) return 'A' + k;
    if (key >= Code::Digit0 && key <= Code::Digit9) return '0' + (k - unsigned(Code::Digit0));
    // Windows numbers F1 to F24 consecutively, so F5, four past F1, gives VK_F1+4.
    if (key >= Code::F1 && key <= Code::F24) return VK_F1 + (k - unsigned(Code::F1));
    switch (key) {
        case Code::Minus:
            return VK_OEM_MINUS;
        case Code::Equal:
            return VK_OEM_PLUS;
        case Code::Backslash:
            return VK_OEM_5;
        case Code::Backquote:
            return VK_OEM_3;
        case Code::BracketLeft:
            return VK_OEM_4;
        case Code::BracketRight:
            return VK_OEM_6;
        case Code::Semicolon:
            return VK_OEM_1;
        case Code::Quote:
            return VK_OEM_7;
        case Code::Comma:
            return VK_OEM_COMMA;
        case Code::Period:
            return VK_OEM_PERIOD;
        case Code::Slash:
            return VK_OEM_2;
        case Code::ArrowUp:
            return VK_UP;
        case Code::ArrowDown:
            return VK_DOWN;
        case Code::ArrowLeft:
            return VK_LEFT;
        case Code::ArrowRight:
            return VK_RIGHT;
        case Code::Home:
            return VK_HOME;
        case Code::End:
            return VK_END;
        case Code::PageUp:
            return VK_PRIOR;
        case Code::PageDown:
            return VK_NEXT;
        case Code::Insert:
            return VK_INSERT;
        case Code::Delete:
            return VK_DELETE;
        case Code::Tab:
            return VK_TAB;
        case Code::Escape:
            return VK_ESCAPE;
        case Code::Enter:
            return VK_RETURN;
        case Code::Space:
            return VK_SPACE;
        case Code::Backspace:
            return VK_BACK;
        default:
            return 0;
    }
}

UINT hotkey_modifiers(std::uint8_t modifiers) {
    UINT flags = MOD_NOREPEAT;
    if (modifiers & kAlt) flags |= MOD_ALT;
    if (modifiers & kControl) flags |= MOD_CONTROL;
    if (modifiers & kShift) flags |= MOD_SHIFT;
    if (modifiers & kSuper) flags |= MOD_WIN;
    return flags;
}

int free_hotkey_id(std::vector<int> used) {
    // Sorting lets one pass find the first gap. For {3,1,2,5} the sorted list is 1,2,3,5; id
    // climbs to 4 and stops at 5, so the result is 4. A repeated id is skipped because it is
    // already below id, and an empty list gives 1.
    std::sort(used.begin(), used.end());
    int id = kFirstHotkeyId;
    for (int u : used) {
        if (u > id) break;
        if (u == id) ++id;
    }
    return id <= kLastHotkeyId ? id : 0;
}

WinHotkeyService::WinHotkeyService() : owner_(GetCurrentThreadId()) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                              nullptr);
    // proc reads the instance back from here; until this line runs, it finds none and ignores
    // WM_HOTKEY.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinHotkeyService::~WinHotkeyService() {
    {
        // Clearing alive under the lock means a release thread that takes the lock later skips
        // released and never touches this object.
        std::lock_guard lock(shared_->lock);
        shared_->alive = false;
        for (const auto& e : table_)
            UnregisterHotKey(window_, e.id);
        table_.clear();
    }
    if (window_) DestroyWindow(window_);
}

template <class F>
auto WinHotkeyService::on_owner(F&& f) -> decltype(f()) {
    using R = decltype(f());
    // On the owner thread the work runs at once, so a handler there that calls back into the
    // service does not send a message to its own thread.
    if (GetCurrentThreadId() == owner_) return f();
    // RegisterHotKey binds to the calling thread's window: carry the call to the owner.
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> out;
    std::function<void()> run = [&] {
        if constexpr (std::is_void_v<R>) {
            f();
            out.emplace(true);
        } else {
            out.emplace(f());
        }
    };
    // SendMessageW blocks until the owner's proc has run `run`, which is why `out` and `f` can be
    // captured by reference. If the message is never handled, `out` stays empty.
    SendMessageW(window_, kRunOnOwner, 0, reinterpret_cast<LPARAM>(&run));
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, Status>) {
        if (!out) return err("the hot-key service has ended");
        return std::move(*out);
    } else {
        // Results other than Status fall back to a value-initialised R, so is_registered reports
        // false when the call never ran.
        return out ? std::move(*out) : R{};
    }
}

void WinHotkeyService::set_handler(Handler handler) {
    std::lock_guard lock(shared_->lock);
    handler_ = std::move(handler);
}

Status WinHotkeyService::add(Entry entry) {
    std::lock_guard lock(shared_->lock);
    // A combination already held by the host or the page is refused rather than replaced, so the
    // two sides never share one.
    bool taken = std::any_of(table_.begin(), table_.end(),
                             [&](const Entry& e) { return e.combo == entry.combo; });
    if (taken) return err("hot key " + entry.combo.to_string() + " is already registered");
    UINT vk = virtual_key(entry.combo.key);
    if (vk == 0) return err("no key on this keyboard for " + entry.combo.to_string());
    std::vector<int> used;
    for (const auto& e : table_)
        used.push_back(e.id);
    entry.id = free_hotkey_id(std::move(used));
    if (entry.id == 0) return err("hot key " + entry.combo.to_string() + ": no free hot-key id");
    // The entry is stored only after registration succeeds, so a failure leaves the table and its
    // ids unchanged.
    if (!RegisterHotKey(window_, entry.id, hotkey_modifiers(entry.combo.modifiers), vk)) {
        DWORD code = GetLastError();
        return err("hot key " + entry.combo.to_string() + ": " + platform::system_message(code) +
                   " (os error " + std::to_string(code) + ")");
    }
    table_.push_back(std::move(entry));
    return {};
}

Status WinHotkeyService::register_combo(const KeyCombo& combo) {
    return on_owner([&] { return add(Entry{combo, 0, {}, {}}); });
}

Status WinHotkeyService::register_page(const KeyCombo& combo, std::string text, PageSink sink) {
    return on_owner([&] { return add(Entry{combo, 0, std::move(text), std::move(sink)}); });
}

Status WinHotkeyService::unregister_all() {
    return on_owner([&]() -> Status {
        std::lock_guard lock(shared_->lock);
        for (const auto& e : table_)
            UnregisterHotKey(window_, e.id);
        table_.clear();
        return {};
    });
}

void WinHotkeyService::unregister_combo(const KeyCombo& combo) {
    on_owner([&] {
        std::lock_guard lock(shared_->lock);
        auto it = std::find_if(table_.begin(), table_.end(),
                               [&](const Entry& e) { return e.combo == combo; });
        if (it == table_.end()) return;
        UnregisterHotKey(window_, it->id);
        table_.erase(it);
    });
}

bool WinHotkeyService::is_registered(const KeyCombo& combo) {
    return on_owner([&] {
        std::lock_guard lock(shared_->lock);
        return std::any_of(table_.begin(), table_.end(),
                           [&](const Entry& e) { return e.combo == combo; });
    });
}

void WinHotkeyService::call(const Entry& entry, KeyState state) {
    // The host handler runs before the page sink, so an entry with a sink also reaches a host
    // handler when one is set.
    if (handler_) handler_(entry.combo, state);
    if (entry.page_sink) entry.page_sink(entry.page_text, state);
}

void WinHotkeyService::pressed(int id, LPARAM keys) {
    // The lock is recursive because on this thread on_owner runs work directly, so a handler that
    // calls back into the service locks it a second time.
    std::lock_guard lock(shared_->lock);  // held around the handler, as the service promises
    auto it =
        std::find_if(table_.begin(), table_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == table_.end()) return;
    // Ids are reused: a press still queued from the id's earlier holder carries that holder's
    // keys, and must not run what now holds the id.
    constexpr UINT kModifierFlags = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    const UINT modifiers = hotkey_modifiers(it->combo.modifiers) & kModifierFlags;
    // WM_HOTKEY carries the modifiers in the low word and the virtual key in the high word.
    // MOD_NOREPEAT is masked off because the message never reports it, so Ctrl+Shift+K must arrive
    // as MOD_CONTROL|MOD_SHIFT with 'K'.
    if ((LOWORD(keys) & kModifierFlags) != modifiers || HIWORD(keys) != virtual_key(it->combo.key))
        return;
    Entry entry = *it;  // the callbacks must not touch the table; a copy keeps this safe anyway
    call(entry, KeyState::Pressed);
    // Windows reports no release: a short-lived thread watches the key until it is up.
    KeyCombo combo = entry.combo;
    // The thread holds its own reference to shared_, so the lock and the alive flag outlive the
    // service if the key is still held after it is destroyed.
    std::thread([this, combo, shared = shared_] {
        UINT vk = virtual_key(combo.key);
        // The high bit of GetAsyncKeyState is set while the key is down; polling every 10 ms
        // limits how late Released can arrive.
        while (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000)
            Sleep(10);
        std::lock_guard lock(shared->lock);
        // released runs on this watcher thread, so Released callbacks come from it and not from
        // the owner thread.
        if (shared->alive) released(combo);
    }).detach();
}

void WinHotkeyService::released(const KeyCombo& combo) {
    // The lookup uses the combination because the id may have been reused; an entry removed in the
    // meantime gets no release.
    auto it = std::find_if(table_.begin(), table_.end(),
                           [&](const Entry& e) { return e.combo == combo; });
    if (it == table_.end()) return;
    Entry entry = *it;
    call(entry, KeyState::Released);
}

LRESULT CALLBACK WinHotkeyService::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<WinHotkeyService*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_HOTKEY) {
        self->pressed(static_cast<int>(wp), lp);
        return 0;
    }
    if (msg == kRunOnOwner) {
        (*reinterpret_cast<const std::function<void()>*>(lp))();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace tandrel::shell::windows
