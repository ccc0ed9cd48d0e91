#pragma once

#include "shell/request.h"

namespace tandrel::actions {

// Asynchronous command bodies: each runs inside its own task, reads its arguments and
// answers the request once.
void run_action_sequence(shell::Request req);
void paste_at_cursor(shell::Request req);

}  // namespace tandrel::actions
