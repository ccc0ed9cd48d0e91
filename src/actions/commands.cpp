#include "actions/commands.h"

namespace tandrel::actions {

void run_action_sequence(shell::Request req) {
    req.reject_text("run_action_sequence is not available yet");
}

void paste_at_cursor(shell::Request req) { req.reject_text("paste_at_cursor is not available yet"); }

}  // namespace tandrel::actions
