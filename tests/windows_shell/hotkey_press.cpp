// One hot-key press through RegisterHotKey, typed by xdotool on the X display Wine draws on
// (see hotkey_press.sh), after as many re-registrations as a long session makes (every save and
// pause toggle registers the whole table again). Prints "ready" once the hot key is armed and a
// window of ours has the focus, then waits for the press. Exit status 0 when the one handler saw
// it, under an id that applications may use.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "shell/windows/win_hotkeys.h"

using tandrel::shell::Code;
using tandrel::shell::KeyCombo;
using tandrel::shell::KeyState;
using tandrel::shell::windows::WinHotkeyService;

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "hotkey_press: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main() {
    WinHotkeyService service;
    const KeyCombo combo{tandrel::shell::kControl | tandrel::shell::kAlt, Code::KeyK};
    int presses = 0;
    KeyCombo seen{};
    service.set_handler([&](const KeyCombo& c, KeyState state) {
        if (state != KeyState::Pressed) return;
        ++presses;
        seen = c;
        PostQuitMessage(0);
    });
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRegistrations = 60000;
    for (int i = 0; i < kRegistrations; ++i) {
        if (auto st = service.unregister_all(); !st) return fail(st.error());
        if (auto st = service.register_combo(combo); !st)
            return fail("registration " + std::to_string(i) + ": " + st.error());
    }
    std::fprintf(stderr, "%d registrations: %lld ms\n", kRegistrations,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()));

    // The same combination held by another window of the system is refused with its text.
    WinHotkeyService other;
    auto taken = other.register_combo(combo);
    if (taken) return fail("a combination held elsewhere was registered twice");
    std::fprintf(stderr, "second registration: %s\n", taken.error().c_str());
    if (taken.error().find("(os error ") == std::string::npos)
        return fail("no OS text in: " + taken.error());

    HWND window =
        CreateWindowExW(0, L"STATIC", L"tandrel hot-key test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                        0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
    SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(2); });
    std::printf("ready\n");
    std::fflush(stdout);

    MSG msg;
    WPARAM id = 0;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_HOTKEY && msg.hwnd == service.window()) id = msg.wParam;
        DispatchMessageW(&msg);
    }
    DestroyWindow(window);
    if (presses != 1) return fail("presses seen: " + std::to_string(presses));
    if (id > tandrel::shell::windows::kLastHotkeyId)
        return fail("the press came with id " + std::to_string(id));
    if (!(seen == combo)) return fail("the handler saw " + seen.to_string());
    return 0;
}
