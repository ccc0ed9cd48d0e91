#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "common/guarded.h"
#include "shell/key_combo.h"

namespace tandrel::hotkey {

// The value stored for the pause hot key.
inline constexpr std::string_view kPauseMarker = "__PAUSE__";

// Registered combination -> the id of its shortcut, or kPauseMarker.
using HotkeyMap = std::unordered_map<shell::KeyCombo, std::string, shell::KeyComboHash>;

// Process-wide; emptied and refilled by every registration, read by the press handler.
// Never held together with AppState's lock, nor across a service call.
extern Guarded<HotkeyMap> HOTKEY_MAP;

}  // namespace tandrel::hotkey
