#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/linux/child_environment.h"
#include "platform/process.h"

namespace tandrel::platform {

namespace {

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct Pipe {
    Fd read, write;
    int open() {
        int fds[2];
        // Close-on-exec: children started by other threads at the same time must not keep our
        // write ends open, or our reads would never see end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
        read.fd = fds[0];
        write.fd = fds[1];
        return 0;
    }
};

struct FileActions {
    posix_spawn_file_actions_t fa;
    FileActions() { posix_spawn_file_actions_init(&fa); }
    ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
};

int set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
    return 0;
}

// Becomes readable when the child has exited; -1 where the kernel has no process descriptors.
int open_exit_notice(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool has_exited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// One output pipe: its read end and the head kept of what came through it.
struct Stream {
    Fd fd;
    StreamHead head;

    // Reads what is there without waiting, up to `budget` bytes; false on a read error (errno).
    bool read_available(std::size_t budget) {
        char buf[65536];
        while (fd.fd >= 0 && budget > 0) {
            ssize_t n = ::read(fd.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n < 0) return false;
            if (n == 0) {
                fd.reset();
                return true;
            }
            head.append(buf, static_cast<std::size_t>(n));
            budget -= std::min(budget, static_cast<std::size_t>(n));
        }
        return true;
    }
};

// Reads both pipes until both reach end of file or the child exits; polling both keeps a child
// that fills one pipe while we block on the other from deadlocking. Once the child has exited,
// what the pipes hold is taken and nothing more is waited for: a grandchild may keep them open.
int drain(pid_t pid, Stream (&streams)[2]) {
    Fd exit_notice;
    exit_notice.fd = open_exit_notice(pid);
    // Without a process descriptor the exit is looked for between short waits.
    const int timeout_ms = exit_notice.fd >= 0 ? -1 : 20;
    bool exited = false;
    while (!exited && (streams[0].fd.fd >= 0 || streams[1].fd.fd >= 0)) {
        pollfd fds[3] = {{streams[0].fd.fd, POLLIN, 0},
                         {streams[1].fd.fd, POLLIN, 0},
                         {exit_notice.fd, POLLIN, 0}};
        int ready = ::poll(fds, 3, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        exited = fds[2].revents != 0 || (exit_notice.fd < 0 && has_exited(pid));
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents == 0 && !exited)) continue;
            // After the exit, at most one pipe's worth is the child's own unread output.
            std::size_t budget = SIZE_MAX;
            if (exited) {
                int capacity = ::fcntl(fds[i].fd, F_GETPIPE_SZ);
                budget = capacity > 0 ? static_cast<std::size_t>(capacity) : 65536;
            }
            if (!streams[i].read_available(budget)) return errno;
        }
    }
    return 0;
}

Result<int> wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return err(os_error_text(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

Result<ProcessOutput> run_process(const std::string& program, const std::vector<std::string>& args,
                                  std::uint32_t /*creation_flags*/, StreamLimits limits) {
    // The C strings handed on would end at the NUL and run something else.
    if (std::string e = nul_argument_error(program, args); !e.empty()) return err(std::move(e));
    Pipe out, errp;
    if (int e = out.open()) return err(os_error_text(e));
    if (int e = errp.open()) return err(os_error_text(e));
    for (Pipe* p : {&out, &errp}) {
        if (int e = set_nonblocking(p->read.fd)) return err(os_error_text(e));
    }

    FileActions fa;
    posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa.fa, out.write.fd, 1);
    posix_spawn_file_actions_adddup2(&fa.fa, errp.write.fd, 2);
    // Descriptors other modules opened without close-on-exec stay out of the child: a pipe end
    // held by a long-lived PowerShell would keep its reader from ever seeing end of file.
    posix_spawn_file_actions_addclosefrom_np(&fa.fa, 3);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char*> env = child_environment();
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), &fa.fa, nullptr, argv.data(), env.data());
    if (rc != 0) return err(os_error_text(rc));
    out.write.reset();
    errp.write.reset();

    Stream streams[2] = {{{}, StreamHead(limits.out)}, {{}, StreamHead(limits.err)}};
    std::swap(streams[0].fd.fd, out.read.fd);
    std::swap(streams[1].fd.fd, errp.read.fd);
    int drain_error = drain(pid, streams);
    streams[0].fd.reset();
    streams[1].fd.reset();
    auto code = wait_child(pid);  // always reap, even when reading failed
    if (drain_error) return err(os_error_text(drain_error));
    if (!code) return std::move(code).take_error();
    ProcessOutput result;
    result.exit_code = *code;
    result.out = std::move(streams[0].head).take();
    result.err = std::move(streams[1].head).take();
    return result;
}

}  // namespace tandrel::platform
