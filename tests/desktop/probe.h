#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "actions/fake_powershell.h"

namespace tandrel::testing {

// One test window (see test_window.cpp) in a folder of its own, stopped at the end.
class Probe {
public:
    // Starts the window and waits until it is shown and has the focus.
    Probe(const std::string& title, const std::string& klass = "tandrel-probe");
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The text of its text view once it equals `expected`, or the last text seen after `limit`.
    std::string text_once(const std::string& expected,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::vector<std::string> events() const;
    // Waits until an event line equal to `line` appears after the first `skip` lines.
    bool wait_event(const std::string& line, std::size_t skip = 0,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    bool alive();
    const std::string& dir() const { return dir_; }

private:
    std::string text();
    void stop();
    std::string dir_;
    pid_t pid_ = -1;
};

// Starts the test window as a program: argv[0] is the window binary.
std::vector<std::string> probe_argv(const std::string& dir, const std::string& title,
                                    const std::string& klass);

std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text);
// Runs a command (argv, no shell) and waits for it; its exit status.
int run_command(const std::vector<std::string>& argv);

}  // namespace tandrel::testing
