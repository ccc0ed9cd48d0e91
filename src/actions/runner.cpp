/*
 * Executes a configured list of actions by sending each action variant to the matching Desktop
 * operation, stopping at the first failure. Key combos are parsed into chords before they reach
 * the desktop, and URLs get clipboard substitution using the desktop's own clipboard reader. Waits
 * sleep on the calling thread without touching the desktop.
 */
#include "actions/runner.h"

#include "actions/clipboard_url.h"
#include "actions/desktop_choice.h"
#include "actions/sendkeys.h"
#include "shell/runtime.h"

namespace tandrel::actions {

namespace {

// Overload merges the lambdas into one visitor for std::visit, and the deduction guide below lets
// Overload{...} deduce their types.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

Status press(platform::Desktop& desktop, std::string_view combo) {
    auto chord = read_key_chord(combo);
    if (!chord) return std::move(chord).take_error();
    return desktop.press_keys(*chord);
}

Status open_url(platform::Desktop& desktop, std::string_view url) {
    // The reader is passed as a callable rather than as its result, and any error it gives comes
    // back through substitute_clipboard's result.
    auto filled = substitute_clipboard(url, [&] { return desktop.read_clipboard(); });
    if (!filled) return std::move(filled).take_error();
    return desktop.open_url(*filled);
}

Status run_one(const config::Action& action, platform::Desktop& d) {
    using A = config::Action;
    return std::visit(
        Overload{
            [&](const A::ActivateApp& a) { return d.activate_app(a.name); },
            [&](const A::SendKeys& a) { return press(d, a.combo); },
            [&](const A::TypeText& a) { return d.type_text(a.text); },
            [](const A::Wait& a) {
                // The wait blocks this thread for the full duration; there is nothing that can cut
                // it short.
                shell::sleep_ms(a.ms);
                return Status{};
            },
            [&](const A::RunUrl& a) { return open_url(d, a.url); },
            [&](const A::ClipboardCopy&) { return press(d, "Ctrl+C"); },
            [&](const A::ClipboardPaste&) { return press(d, "Ctrl+V"); },
        },
        action.v);
}

}  // namespace

Status run_sequence(std::vector<config::Action> actions, platform::Desktop& desktop) {
    for (const auto& action : actions) {
        // The first failing status is returned unchanged, and the actions after it do not run.
        if (Status s = run_one(action, desktop); !s) return s;
    }
    return {};
}

Status run_sequence(std::vector<config::Action> actions) {
    // Runs on whatever backend desktop() selects.
    return run_sequence(std::move(actions), desktop());
}

}  // namespace tandrel::actions
