#include "hotkey/registration.h"

namespace tandrel::hotkey {

Status register_hotkeys(shell::App&, const config::AppConfig&) { return {}; }

void on_hotkey(shell::App&, const shell::KeyCombo&, shell::KeyState) {}

}  // namespace tandrel::hotkey
