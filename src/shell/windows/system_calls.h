#pragma once

#include <windows.h>

namespace tandrel::shell::windows {

// The Win32 calls through which the shell reaches the user's desktop. Tests put recorders in
// their place; the defaults are the system's own.
struct SystemCalls {
    HINSTANCE(WINAPI* shell_execute)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    int(WINAPI* message_box)(HWND, LPCWSTR, LPCWSTR, UINT);
};

SystemCalls& system_calls();

}  // namespace tandrel::shell::windows
