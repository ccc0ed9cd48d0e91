#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/windows/wide.h"

namespace tandrel::shell::windows {

// Takes a string the callee allocated with CoTaskMemAlloc, frees it and returns it as UTF-8.
std::string take_co_string(LPWSTR text);

// The system's message for an error code, without its line end: "Access is denied.".
std::string system_message(DWORD code);

}  // namespace tandrel::shell::windows
