#pragma once

#include <string_view>

#include "platform/desktop.h"

namespace tandrel::actions {

// The environment variable that forces the PowerShell backend: TANDREL_DESKTOP=powershell.
inline constexpr const char* kDesktopVariable = "TANDREL_DESKTOP";

// The process's desktop backend, chosen on the first call and kept to the end: PowerShell when
// the variable says "powershell" or the system has no backend of its own, else the native one.
platform::Desktop& desktop();

// The choice itself, given the variable's value (nullptr when unset).
std::unique_ptr<platform::Desktop> choose_desktop(const char* forced);

}  // namespace tandrel::actions
