#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/desktop.h"

namespace tandrel::actions {

// Desktop operations, each one hidden PowerShell process. They block the calling task's own
// thread until the child exits; nothing is shared, so any number may run side by side.

// Errors: "powershell spawn failed: {os text}", "powershell failed: {stderr, trimmed}".
Status run_powershell(std::string_view script);
// The clipboard text without its trailing CR/LF characters. Errors: "Get-Clipboard spawn
// failed: {}", "Get-Clipboard failed: {}".
Result<std::string> read_clipboard();

// Brings the named application's window to the front, starting it by name when that fails.
Status activate_app_script(std::string_view name);
// Presses a combination; "empty key in combo" starts no process.
Status send_keys_combo(std::string_view combo);
// Types the text literally.
Status type_text_script(std::string_view text);
// Opens a URL; every "%CLIPBOARD%" becomes the percent-encoded clipboard text (empty when the
// clipboard cannot be read).
Status open_url_script(std::string_view url);

// The operations above as a desktop backend.
std::unique_ptr<platform::Desktop> make_powershell_desktop();

}  // namespace tandrel::actions
