#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tandrel::platform {

// Windows process-creation flag: start a console program without a console window.
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

struct ProcessOutput {
    // The exit code; a child ended by a signal reports 128 + the signal number.
    int exit_code = 0;
    std::string out;  // standard output, every byte
    std::string err;  // standard error, every byte
};

// Starts `program`, found through the search path, with `args` (never through a shell), gives it
// an empty standard input, collects both output streams until it exits and waits for it. Only the
// calling thread waits. A start or wait failure gives the OS text "{message} (os error {code})".
// `creation_flags` are Windows process-creation flags; backends without such flags ignore them.
Result<ProcessOutput> run_process(const std::string& program, const std::vector<std::string>& args,
                                  std::uint32_t creation_flags = 0);

}  // namespace tandrel::platform
