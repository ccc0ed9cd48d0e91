#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/global_hotkeys.h"
#include "shell/key_combo.h"

namespace tandrel::json {
class Value;  // declared only: X11 sources include this after Xlib, whose macros break value.h
}

namespace tandrel::shell {

// Reads a hot key as the page writes it: "+"-separated parts, any letter case, spaces around
// parts ignored, modifiers (Ctrl, Control, CmdOrCtrl, CommandOrControl, Alt, Option, Shift,
// Super, Meta, Cmd, Command) in any order and exactly one key ("K", "5", "F12", "Up",
// "PageDown", "Space", "-", or a W3C code such as "KeyK", "Digit5", "ArrowUp").
Result<KeyCombo> parse_page_hotkey(std::string_view text);

// What the page hears of a press or release of one of its hot keys: the text it registered
// and the state, {"shortcut": …, "state": "Pressed" | "Released"}.
json::Value page_hotkey_event(const std::string& text, KeyState state);

}  // namespace tandrel::shell
