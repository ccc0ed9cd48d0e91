/*
 * Lets any thread run code on the thread that owns the message loop, through a hidden message-only
 * window made on that thread. Waiting calls send a message that points at the caller's function;
 * posted calls hand over a heap copy, which the window procedure runs and then deletes.
 * start_main_thread must run first, and g_lock guards the window handle while stop_main_thread
 * takes it away.
 */
#include "shell/windows/main_thread.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace tandrel::shell::windows {

namespace {

constexpr UINT kRunWaiting = WM_APP + 1;
constexpr UINT kRunPosted = WM_APP + 2;
constexpr wchar_t kClass[] = L"TandrelMainThread";

DWORD g_main_thread = 0;
std::mutex g_lock;  // guards g_window against stop_main_thread
HWND g_window = nullptr;

LRESULT CALLBACK dispatch_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The function belongs to the sender, which stays blocked in SendMessageW until this returns,
    // so it is neither copied nor freed.
    if (msg == kRunWaiting) {
        (*reinterpret_cast<const std::function<void()>*>(lp))();
        return 0;
    }
    if (msg == kRunPosted) {
        auto* fn = reinterpret_cast<std::function<void()>*>(lp);
        (*fn)();
        delete fn;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void start_main_thread() {
    g_main_thread = GetCurrentThreadId();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = dispatch_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    std::lock_guard lock(g_lock);
    g_window = window;
}

void stop_main_thread() {
    HWND window;
    {
        std::lock_guard lock(g_lock);
        window = g_window;
        g_window = nullptr;
    }
    if (!window) return;
    // Run what is still queued, so every posted answer is delivered or freed.
    MSG msg;
    while (PeekMessageW(&msg, window, kRunPosted, kRunPosted, PM_REMOVE))
        DispatchMessageW(&msg);
    DestroyWindow(window);
}

bool on_main_thread() {
    return GetCurrentThreadId() == g_main_thread;
}

// With no dispatch window, before start or after stop, fn is not run and the call returns at once.
void run_on_main_and_wait(const std::function<void()>& fn) {
    if (on_main_thread()) {
        fn();
        return;
    }
    HWND window;
    {
        std::lock_guard lock(g_lock);
        window = g_window;
    }
    // A sent message runs on the window's thread while this one waits.
    if (window) SendMessageW(window, kRunWaiting, 0, reinterpret_cast<LPARAM>(&fn));
}

void post_to_main(std::function<void()> fn) {
    std::lock_guard lock(g_lock);
    // The lock is held through PostMessageW so stop_main_thread cannot take the window away in
    // between; a failed post frees the copy here.
    if (!g_window) return;
    auto* owned = new std::function<void()>(std::move(fn));
    if (!PostMessageW(g_window, kRunPosted, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

}  // namespace tandrel::shell::windows
