/*
 * Builds the prefixed line in one buffer and writes it with a single fwrite, then flushes it out
 * at once.
 */
#include "hotkey/stderr_line.h"

#include <cstdio>
#include <string>

namespace tandrel::hotkey {

void print_line(std::string_view text) {
    std::string line = "[tandrel] ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tandrel::hotkey
