/*
 * Starts the GTK test window and gives the desktop tests small process and file helpers. A Probe
 * spawns the window in a new temporary folder, waits for its "shown" line, then activates it by
 * title until "focus-in" appears. Reads go through files: events() rereads the whole events file,
 * and text() creates <dir>/request and waits for the window to answer in <dir>/text. text_once
 * repeats text() until it gets the expected string or time runs out. stop is shared by the
 * destructor and the constructor's failure path.
 */
#include "probe.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/desktop.h"

extern char** environ;

namespace tandrel::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH, so a bare name such as "xdotool" works.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

}  // namespace

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int run_command(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    if (pid < 0) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    // A child that was killed by a signal also gives -1, the same as a failed spawn.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<std::string> probe_argv(const std::string& dir, const std::string& title,
                                    const std::string& klass) {
    return {TEST_WINDOW, dir, title, klass};
}

Probe::Probe(const std::string& title, const std::string& klass) : dir_(make_temp_dir()) {
    pid_ = spawn(probe_argv(dir_, title, klass));
    // With no window manager nothing gives a new window the focus: the test does, once the
    // window is mapped (focusing it before fails).
    bool focused = pid_ > 0 && wait_event("shown");
    // Up to 50 rounds, each an activation followed by a 100 ms check: about 5 s before giving up.
    for (int i = 0; focused && i < 50 && !wait_event("focus-in", 0, 100ms); ++i)
        (void)platform::make_native_desktop()->activate_app(title);
    // This check runs once more after the loop, which gives the last activation another 100 ms to
    // take effect.
    if (!focused || !wait_event("focus-in", 0, 100ms)) {
        // A constructor that throws runs no destructor of its own: end the window here.
        stop();
        throw std::runtime_error("the test window did not start or get the focus");
    }
}

Probe::~Probe() {
    stop();
}

void Probe::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Clearing dir_ and resetting pid_ makes a second call do nothing.
    if (!dir_.empty()) remove_tree(dir_);
    dir_.clear();
}

bool Probe::alive() {
    if (pid_ <= 0) return false;
    // WNOHANG reaps a child that has exited without blocking on one that still runs.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
}

std::vector<std::string> Probe::events() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(dir_ + "/events"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Probe::wait_event(const std::string& line, std::size_t skip,
                       std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    do {
        // The whole file is read again on every pass; lines before skip are ignored, so callers
        // can wait only for lines that are new since a count they took.
        auto lines = events();
        for (std::size_t i = skip; i < lines.size(); ++i)
            if (lines[i] == line) return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

std::string Probe::text() {
    std::string path = dir_ + "/text";
    // The old answer is removed first, so exists() only sees a fresh one. The window writes it to
    // a temporary file and renames it, so a file that exists is complete.
    fs::remove(path);
    write_text_file(dir_ + "/request", "");
    // The wait is at most about 1 s; with no answer, reading the missing file gives an empty
    // string.
    for (int i = 0; i < 500 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(2ms);
    return read_text_file(path);
}

std::string Probe::text_once(const std::string& expected, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    // The text is read at least once, so a zero limit returns the current text at once.
    std::string seen = text();
    while (seen != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
        seen = text();
    }
    return seen;
}

}  // namespace tandrel::testing
