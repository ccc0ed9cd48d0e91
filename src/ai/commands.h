#pragma once

#include "shell/request.h"

namespace tandrel::ai {

// Asynchronous command bodies: each runs inside its own task, reads its arguments and
// answers the request once.
void ai_chat(shell::Request req);
void ai_test_connection(shell::Request req);

}  // namespace tandrel::ai
