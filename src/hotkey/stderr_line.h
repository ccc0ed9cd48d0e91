#pragma once

#include <string_view>

namespace tandrel::hotkey {

// Writes "[tandrel] {text}\n" to standard error in one write, so lines of tasks running side by
// side do not interleave.
void print_line(std::string_view text);

}  // namespace tandrel::hotkey
