#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tandrel::e2e {

// A program run below a keeper process of its own. The keeper is a child subreaper: every
// process the program starts and leaves behind (WebKit's web and network processes outlive the
// host for a moment and still write into its folders) is adopted by it, and it ends only once
// it has reaped them all. So "the program and all it started have ended" is known exactly,
// whatever they do with process groups or sessions, and nothing else the caller runs is waited
// for.
class ProcessTree {
public:
    ProcessTree() = default;
    ~ProcessTree();
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    // Starts program (its argv[0]) with exactly env; standard error goes to err_file (or is
    // inherited when it is empty). False when nothing could be started. Call it from a thread
    // that outlives the program: the keeper ends with that thread.
    bool start(const std::string& program, const std::vector<std::string>& env,
               const std::string& err_file = "");
    bool started() const { return keeper_ > 0; }
    pid_t pid() const { return pid_; }
    // The program has not ended (its helpers may still be running).
    bool running();

    struct Ended {
        int status = -1;  // the program's wait status
        // Processes of the tree still running at the limit, one "pid name: command line" a
        // line; killed since. Empty when all ended by themselves.
        std::string left_running;
    };
    // Asks the program to end (SIGTERM; SIGKILL after grace), then waits until every process
    // of its tree has ended, at most `limit`.
    Ended stop(std::chrono::milliseconds grace = std::chrono::seconds(10),
               std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    // Reads the keeper's report until it holds `enough` bytes, the keeper has ended, or the
    // limit has passed; whether it holds them.
    bool pump(std::size_t enough, std::chrono::milliseconds limit);

    pid_t keeper_ = -1;
    pid_t pid_ = -1;
    int report_ = -1;  // the keeper writes the program's pid, then its wait status; EOF at its end
    std::string received_;
    bool ended_ = false;  // the keeper has ended: no process of the tree is left
    std::optional<int> status_;
};

}  // namespace tandrel::e2e
