#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/desktop.h"

namespace tandrel::actions {

// Reads a "+"-separated combination by the SendKeys rules, which differ from the hot-key
// parser's on purpose: empty parts are keys (the last key part wins), "win" is a modifier,
// "super" is not, unknown names are literal text, lower-cased. Error: "empty key in combo".
Result<platform::KeyChord> read_key_chord(std::string_view combo);

// The SendKeys notation of a chord: "Ctrl+Shift+Tab" -> "^+{TAB}".
std::string chord_to_sendkeys(const platform::KeyChord& chord);

// read_key_chord, then chord_to_sendkeys.
Result<std::string> combo_to_sendkeys(std::string_view combo);

// Encloses each of the ten SendKeys special characters % ( ) + [ ] ^ { } ~ in braces.
std::string escape_sendkeys(std::string_view text);

}  // namespace tandrel::actions
