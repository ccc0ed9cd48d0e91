#pragma once

#include <string>

namespace tandrel::shell::windows {

// 32 random bytes from the system's generator as 64 hex digits; aborts without a generator.
std::string make_launch_secret();

}  // namespace tandrel::shell::windows
