#pragma once

#include <string_view>

#include "common/result.h"
#include "shell/key_combo.h"

namespace tandrel::shell {

// Reads a hot key as the page writes it: "+"-separated parts, any letter case, spaces around
// parts ignored, modifiers (Ctrl, Control, CmdOrCtrl, CommandOrControl, Alt, Option, Shift,
// Super, Meta, Cmd, Command) in any order and exactly one key ("K", "5", "F12", "Up",
// "PageDown", "Space", "-", or a W3C code such as "KeyK", "Digit5", "ArrowUp").
Result<KeyCombo> parse_page_hotkey(std::string_view text);

}  // namespace tandrel::shell
