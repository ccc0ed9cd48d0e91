/*
 * Carries out desktop actions by filling a fixed PowerShell template with a quote-escaped value
 * and running it in a hidden powershell process. run_checked is the single place a process is
 * started: it turns start failures and non-zero exits into error text, and otherwise returns the
 * raw stdout bytes. The free *_script functions and PowershellDesktop share the same helpers, so
 * they build the same scripts. Clipboard text for URLs comes through clipboard_or_empty, which
 * turns any read failure into empty text.
 */
#include "actions/powershell.h"

#include <vector>

#include "actions/clipboard_url.h"
#include "actions/escapes.h"
#include "actions/scripts.h"
#include "actions/sendkeys.h"
#include "common/utf8.h"
#include "platform/process.h"

namespace tandrel::actions {

namespace {

constexpr const char* kProgram = "powershell";

// Stderr may not be valid UTF-8, so it is decoded lossily before it is trimmed for the error
// message.
std::string decoded_trimmed(std::string_view bytes) {
    std::string text = utf8_lossy(bytes);
    return std::string(trim_white_space(text));
}

// Runs powershell with `args`; a start/wait failure or a non-zero exit becomes
// "{what} spawn failed: {}" or "{what} failed: {}".
Result<std::string> run_checked(const std::vector<std::string>& args, std::string_view what) {
    // kCreateNoWindow keeps a console window from showing for each action.
    auto run = platform::run_process(kProgram, args, platform::kCreateNoWindow);
    if (!run) return err(std::string(what) + " spawn failed: " + run.error());
    if (run->exit_code != 0)
        return err(std::string(what) + " failed: " + decoded_trimmed(run->err));
    // Stdout comes back as raw bytes; decoding is left to the caller.
    return std::move(run->out);
}

Status run_send_keys(std::string_view sendkeys) {
    // Quote-escaping keeps the value from closing the template's single-quoted literal.
    return run_powershell(fill_template(SEND_KEYS_TEMPLATE, escape_ps_quotes(sendkeys)));
}

Status start_process(std::string_view target) {
    return run_powershell(fill_template(START_PROCESS_TEMPLATE, escape_ps_quotes(target)));
}

// A failed read of the clipboard, in any way, gives the URL an empty text and is not reported.
Result<std::string> clipboard_or_empty() {
    auto clip = read_clipboard();
    // Converts every error into an empty success, so the callers of this reader never see a
    // clipboard failure.
    return clip ? std::move(clip) : std::string();
}

class PowershellDesktop final : public platform::Desktop {
public:
    Status activate_app(std::string_view name) override { return activate_app_script(name); }
    Status press_keys(const platform::KeyChord& chord) override {
        return run_send_keys(chord_to_sendkeys(chord));
    }
    Status type_text(std::string_view text) override { return type_text_script(text); }
    Status open_url(std::string_view url) override { return start_process(url); }
    Result<std::string> read_clipboard() override { return clipboard_or_empty(); }
};

}  // namespace

Status run_powershell(std::string_view script) {
    // -NoProfile keeps user profile scripts out of the run, -NonInteractive keeps a prompt from
    // blocking the wait, and the whole script travels as the single argument after -Command.
    std::vector<std::string> args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                     "Bypass",     "-Command",        std::string(script)};
    auto out = run_checked(args, "powershell");
    // On success the script's output is discarded.
    if (!out) return std::move(out).take_error();
    return {};
}

Result<std::string> read_clipboard() {
    auto out = run_checked({"-NoProfile", "-NonInteractive", "-Command", "Get-Clipboard -Raw"},
                           "Get-Clipboard");
    if (!out) return out;
    std::string text = utf8_lossy(*out);
    // Strips every trailing CR and LF, so "abc\r\n\r\n" becomes "abc"; line breaks inside the text
    // stay.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

Status activate_app_script(std::string_view name) {
    return run_powershell(fill_template(APP_ACTIVATE_TEMPLATE, escape_ps_quotes(name)));
}

Status send_keys_combo(std::string_view combo) {
    // A parse error returns here, before any process is started.
    auto keys = combo_to_sendkeys(combo);
    if (!keys) return std::move(keys).take_error();
    return run_send_keys(*keys);
}

Status type_text_script(std::string_view text) {
    // SendKeys escaping comes first and PowerShell quoting second, inside run_send_keys; reversing
    // the order would brace-escape nothing that matters and leave quotes doubled wrongly.
    return run_send_keys(escape_sendkeys(text));
}

Status open_url_script(std::string_view url) {
    return start_process(*substitute_clipboard(url, clipboard_or_empty));
}

std::unique_ptr<platform::Desktop> make_powershell_desktop() {
    return std::make_unique<PowershellDesktop>();
}

}  // namespace tandrel::actions
