#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::actions {

// Translates a "+"-separated combination into SendKeys notation: "Ctrl+Shift+Tab" -> "^+{TAB}".
// Its rules differ from the hot-key parser's on purpose (empty parts are keys, "win" is a
// modifier, unknown names are typed lower-cased). Error: "empty key in combo".
Result<std::string> combo_to_sendkeys(std::string_view combo);

// Encloses each of the ten SendKeys special characters % ( ) + [ ] ^ { } ~ in braces.
std::string escape_sendkeys(std::string_view text);

}  // namespace tandrel::actions
