/*
 * Converts wide strings owned by Windows into UTF-8 and frees their buffers, and turns a system
 * error code into its message text.
 */
#include "shell/windows/wide.h"

#include <objbase.h>

#include <string>

namespace tandrel::shell::windows {

std::string take_co_string(LPWSTR text) {
    if (!text) return {};
    std::string out = platform::from_wide(text);
    CoTaskMemFree(text);
    return out;
}

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // n counts the characters written, so the copy needs no terminator; a failed call leaves the
    // text empty.
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    if (text.empty()) return "error " + std::to_string(code);
    return platform::from_wide(text);
}

}  // namespace tandrel::shell::windows
