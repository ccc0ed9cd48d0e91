/*
 * Holds the fixed PowerShell script texts and the plain token replacement that fills them.
 */
#include "actions/scripts.h"

namespace tandrel::actions {

// Both {} placeholders receive the same name: once for AppActivate, and again for the
// Start-Process fallback in the catch block.
const std::string_view APP_ACTIVATE_TEMPLATE =
    "\n"
    "$ErrorActionPreference = 'Stop'\n"
    "$wshell = New-Object -ComObject WScript.Shell\n"
    "try {\n"
    "  $wshell.AppActivate('{}') | Out-Null\n"
    "} catch {\n"
    "  # Fall back: try Start-Process by name (works for installed apps).\n"
    "  Start-Process '{}' -ErrorAction SilentlyContinue\n"
    "}\n";

const std::string_view SEND_KEYS_TEMPLATE =
    "\n"
    "$ErrorActionPreference = 'Stop'\n"
    "[System.Reflection.Assembly]::LoadWithPartialName('System.Windows.Forms') | Out-Null\n"
    "[System.Windows.Forms.SendKeys]::SendWait('{}')\n";

// ErrorAction Stop turns a failed start into a script error, which the process then reports
// through its exit code.
const std::string_view START_PROCESS_TEMPLATE = "Start-Process '{}' -ErrorAction Stop";

std::string replace_all(std::string_view text, std::string_view token, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    // Each search resumes after the end of the token in the original text, so inserted text is
    // never rescanned; replace_all("a{}b{}", "{}", "X") gives "aXbX".
    for (std::size_t at; (at = text.find(token, start)) != std::string_view::npos;
         start = at + token.size()) {
        out += text.substr(start, at - start);
        out += with;
    }
    out += text.substr(start);
    return out;
}

std::string fill_template(std::string_view tmpl, std::string_view value) {
    return replace_all(tmpl, "{}", value);
}

}  // namespace tandrel::actions
