#pragma once

#include <string>

namespace tandrel::shell::gtk {

// A fresh random token (64 hex digits) from the kernel's generator; made once per launch and
// known only to the native side and the script it injects into local top frames.
std::string make_launch_secret();

}  // namespace tandrel::shell::gtk
