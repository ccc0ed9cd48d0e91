#pragma once

#include <vector>

namespace tandrel::platform {

// Sets a variable for the host and the WebKit helpers it starts, but not for the programs its
// actions and commands start: those get the user's environment. Start-up only, before any
// thread that starts programs runs.
void set_host_only_variable(const char* name, const char* value);

// The environment for a program the host starts: its own, less the host-only variables. The
// pointers are the environment's own and stay valid while it is not changed.
std::vector<char*> child_environment();

}  // namespace tandrel::platform
