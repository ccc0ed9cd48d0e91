#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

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

// Reads both pipes until both reach end of file; polling both keeps a child that fills one
// pipe while we block on the other from deadlocking.
int drain(Fd& out, Fd& err, std::string& out_text, std::string& err_text) {
    char buf[65536];
    while (out.fd >= 0 || err.fd >= 0) {
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) {
                (i == 0 ? out : err).reset();
                continue;
            }
            (i == 0 ? out_text : err_text).append(buf, static_cast<std::size_t>(n));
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
                                  std::uint32_t /*creation_flags*/) {
    Pipe out, errp;
    if (int e = out.open()) return err(os_error_text(e));
    if (int e = errp.open()) return err(os_error_text(e));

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

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), &fa.fa, nullptr, argv.data(), environ);
    if (rc != 0) return err(os_error_text(rc));
    out.write.reset();
    errp.write.reset();

    ProcessOutput result;
    int drain_error = drain(out.read, errp.read, result.out, result.err);
    out.read.reset();
    errp.read.reset();
    auto code = wait_child(pid);  // always reap, even when reading failed
    if (drain_error) return err(os_error_text(drain_error));
    if (!code) return std::move(code).take_error();
    result.exit_code = *code;
    return result;
}

}  // namespace tandrel::platform
