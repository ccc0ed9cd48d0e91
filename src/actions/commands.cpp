/*
 * Turns two UI requests into action sequences for run_sequence and answers each request exactly
 * once: resolved with null on success, rejected with the error's text otherwise.
 */
#include "actions/commands.h"

#include "actions/runner.h"
#include "config/action.h"

namespace tandrel::actions {

namespace {

void answer(const shell::Request& req, Status status) {
    if (status)
        req.resolve(json::Value(nullptr));
    else
        req.reject_text(std::move(status).take_error().text);
}

}  // namespace

void run_action_sequence(shell::Request req) {
    auto actions =
        req.arg_as<std::vector<config::Action>>("actions", config::Action::list_from_json);
    // A missing or unreadable argument rejects the request before any action runs.
    if (!actions) return req.reject_text(actions.error());
    answer(req, run_sequence(std::move(*actions)));
}

void paste_at_cursor(shell::Request req) {
    auto text = req.arg_string("text");
    if (!text) return req.reject_text(text.error());
    // A paste is a one-step TypeText sequence, so it follows the same path as a sequence.
    std::vector<config::Action> one{config::Action{config::Action::TypeText{std::move(*text)}}};
    answer(req, run_sequence(std::move(one)));
}

}  // namespace tandrel::actions
