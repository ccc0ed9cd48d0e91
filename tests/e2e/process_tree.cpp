#include "process_tree.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tandrel::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The keeper runs in a fork of a multithreaded process: async-signal-safe calls only.

int program_pidfd = -1;

// SIGTERM asks the program to end, SIGUSR1 has it killed. A pidfd names the program even once
// it has been reaped, so the signal never reaches a process that took over its pid.
void forward(int sig) {
    if (program_pidfd < 0) return;
    syscall(SYS_pidfd_send_signal, program_pidfd, sig == SIGUSR1 ? SIGKILL : SIGTERM, nullptr, 0);
}

struct Launch {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* err_file;  // or nullptr
};

[[noreturn]] void exec_program(pid_t keeper, const Launch& l) {
    // A keeper killed with the test takes the program along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != keeper) _exit(127);
    if (l.err_file) {
        int fd = open(l.err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(127);
        dup2(fd, 2);
        close(fd);
    }
    execve(l.program, l.argv, l.envp);
    _exit(127);
}

[[noreturn]] void keep(pid_t test, int report, const Launch& l) {
    // Ends with the test's thread, a crashed test included.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test) _exit(1);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Neither hold the test's descriptors (its listening sockets) nor hand them on.
    if (report > 3) close_range(3, report - 1, 0);
    close_range(report + 1, ~0U, 0);
    struct sigaction sa {};
    sa.sa_handler = forward;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGUSR1, &sa, nullptr);

    pid_t keeper = getpid();
    pid_t pid = _Fork();
    if (pid == 0) exec_program(keeper, l);
    if (pid > 0) program_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Written once signals can be forwarded: the test sends none before it has read this.
    if (write(report, &pid, sizeof pid) != sizeof pid) _exit(1);
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(-1, &status, 0);
        if (ended == pid) {
            if (write(report, &status, sizeof status) != sizeof status) _exit(1);
        } else if (ended < 0 && errno != EINTR) {
            break;  // ECHILD: every process below the keeper has ended
        }
    }
    _exit(0);
}

struct ProcInfo {
    pid_t parent = 0;
    std::string name;
};

std::map<pid_t, ProcInfo> processes() {
    std::map<pid_t, ProcInfo> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
            continue;
        all[pid] = {std::atoi(stat.c_str() + close + 4),  // ") S <ppid>"
                    stat.substr(open + 1, close - open - 1)};
    }
    return all;
}

std::vector<pid_t> below(pid_t root) {
    auto all = processes();
    std::vector<pid_t> found;
    for (const auto& [pid, info] : all) {
        for (pid_t p = info.parent; p > 1; p = all.contains(p) ? all[p].parent : 0) {
            if (p == root) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

std::string describe(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : cmdline)
        if (c == '\0') c = ' ';
    auto all = processes();
    std::string name = all.contains(pid) ? all[pid].name : "?";
    return std::to_string(pid) + " " + name + ": " + cmdline;
}

// Kills every process still below root; a pid taken over by another process since the listing
// is left alone.
void kill_below(pid_t root) {
    std::vector<std::pair<pid_t, int>> opened;
    for (pid_t pid : below(root)) {
        int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) opened.emplace_back(pid, fd);
    }
    auto still = below(root);
    for (auto [pid, fd] : opened) {
        if (std::find(still.begin(), still.end(), pid) != still.end())
            syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        close(fd);
    }
}

}  // namespace

ProcessTree::~ProcessTree() {
    stop();
}

bool ProcessTree::start(const std::string& program, const std::vector<std::string>& env,
                        const std::string& err_file) {
    if (started()) return false;
    // Everything the keeper needs is made before the fork.
    std::string bin = program;
    char* argv[] = {bin.data(), nullptr};
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (auto& kv : env_copy)
        envp.push_back(kv.data());
    envp.push_back(nullptr);
    Launch launch{bin.c_str(), argv, envp.data(), err_file.empty() ? nullptr : err_file.c_str()};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t test = getpid();
    keeper_ = fork();
    if (keeper_ == 0) keep(test, fds[1], launch);
    close(fds[1]);
    report_ = fds[0];
    received_.clear();
    ended_ = false;
    status_.reset();
    if (keeper_ < 0) {
        close(report_);
        report_ = -1;
        return false;
    }
    if (!pump(sizeof(pid_t), std::chrono::seconds(60))) {
        stop();
        return false;
    }
    std::memcpy(&pid_, received_.data(), sizeof pid_);
    if (pid_ <= 0) {
        stop();
        return false;
    }
    return true;
}

bool ProcessTree::pump(std::size_t enough, milliseconds limit) {
    auto until = Clock::now() + limit;
    while (received_.size() < enough && !ended_) {
        auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        pollfd p{report_, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[64];
        ssize_t got = read(report_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended_ = true;
        } else {
            received_.append(buf, static_cast<std::size_t>(got));
        }
    }
    if (!status_ && received_.size() >= sizeof(pid_t) + sizeof(int)) {
        int status = 0;
        std::memcpy(&status, received_.data() + sizeof(pid_t), sizeof status);
        status_ = status;
    }
    return received_.size() >= enough;
}

bool ProcessTree::running() {
    if (!started() || status_) return false;
    pump(sizeof(pid_t) + sizeof(int), milliseconds(0));
    return !status_ && !ended_;
}

ProcessTree::Ended ProcessTree::stop(milliseconds grace, milliseconds limit) {
    Ended e;
    if (!started()) return e;
    constexpr std::size_t kStatus = sizeof(pid_t) + sizeof(int);
    // The keeper is our child and not yet reaped: its pid is still its own.
    if (pid_ > 0 && !pump(kStatus, milliseconds(0))) {
        kill(keeper_, SIGTERM);
        if (!pump(kStatus, grace)) {
            kill(keeper_, SIGUSR1);
            pump(kStatus, limit);
        }
    }
    pump(SIZE_MAX, limit);
    if (!ended_) {
        for (pid_t pid : below(keeper_))
            e.left_running += describe(pid) + "\n";
        kill_below(keeper_);
        pump(SIZE_MAX, limit);
        if (!ended_) kill(keeper_, SIGKILL);
    }
    waitpid(keeper_, nullptr, 0);
    close(report_);
    report_ = -1;
    keeper_ = -1;
    pid_ = -1;
    e.status = status_.value_or(-1);
    return e;
}

}  // namespace tandrel::e2e
