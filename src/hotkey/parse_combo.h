#pragma once

#include <string_view>

#include "common/result.h"
#include "shell/key_combo.h"

namespace tandrel::hotkey {

// Reads a "+"-separated hot-key text such as "Ctrl+Alt+P". Order, case, spacing and synonyms
// do not matter; the last key named wins. Errors: "unknown key '{part}'", "no key in '{text}'".
Result<shell::KeyCombo> parse_combo(std::string_view text);

}  // namespace tandrel::hotkey
