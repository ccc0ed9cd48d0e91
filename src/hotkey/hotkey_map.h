#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "common/guarded.h"
#include "shell/key_combo.h"

namespace tandrel::hotkey {

// What a press of a registered combination means. The pause key is told apart by a flag, not by
// a reserved id, so a shortcut whose id happens to read "__PAUSE__" still runs its actions.
struct HotkeyTarget {
    bool pause = false;
    std::string shortcut_id;  // when not the pause key

    static HotkeyTarget pause_key() { return {true, {}}; }
    static HotkeyTarget shortcut(std::string id) { return {false, std::move(id)}; }
    bool operator==(const HotkeyTarget&) const = default;
};

using HotkeyMap = std::unordered_map<shell::KeyCombo, HotkeyTarget, shell::KeyComboHash>;

// Process-wide; emptied and refilled by every registration, read by the press handler.
// Never held together with AppState's lock, nor across a service call.
extern Guarded<HotkeyMap> HOTKEY_MAP;

}  // namespace tandrel::hotkey
