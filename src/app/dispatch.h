#pragma once

#include "shell/request.h"

namespace tandrel::app {

// The one command handler: routes each of the application's commands to its body. False when
// the name (compared exactly) is none of them; the request is then dropped unanswered.
bool dispatch_command(shell::Request req);

}  // namespace tandrel::app
