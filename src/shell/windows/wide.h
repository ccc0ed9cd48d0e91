#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tandrel::shell::windows {

// UTF-8 to UTF-16 for Win32; invalid bytes become U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// Takes a string the callee allocated with CoTaskMemAlloc, frees it and returns it as UTF-8.
std::string take_co_string(LPWSTR text);

// The system's message for an error code, without its line end: "Access is denied.".
std::string system_message(DWORD code);

}  // namespace tandrel::shell::windows
