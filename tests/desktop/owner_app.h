#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tandrel::testing {

// A running clipboard_owner (see clipboard_owner.cpp) with the given options, in a folder of its
// own, stopped at the end. Started once it has the focus (or is shown, with --no-focus) and
// owns the clipboard when asked to (--stale).
class OwnerApp {
public:
    OwnerApp(const std::string& program, std::vector<std::string> options);
    ~OwnerApp();
    OwnerApp(const OwnerApp&) = delete;
    OwnerApp& operator=(const OwnerApp&) = delete;

    // How many event lines equal `line`.
    int count(const std::string& line) const;
    bool wait_event(const std::string& line,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    void stop();
    std::string dir_;
    pid_t pid_ = -1;
};

}  // namespace tandrel::testing
