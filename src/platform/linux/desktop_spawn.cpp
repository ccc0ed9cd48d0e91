#include "platform/linux/desktop_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <future>
#include <thread>

#include "platform/files.h"
#include "platform/linux/child_environment.h"

namespace tandrel::platform {

Result<std::optional<int>> spawn_detached(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds wait) {
    if (argv.empty() || argv[0].empty()) return err("no program name");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own session: the program outlives the host and never gets the host's terminal signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env = child_environment();
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, argv[0].c_str(), &fa, &attr, args.data(), env.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return err(os_error_text(rc));

    auto status = std::make_shared<std::promise<int>>();
    std::future<int> ended = status->get_future();
    std::thread([pid, status] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        status->set_value(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    }).detach();
    if (ended.wait_for(wait) != std::future_status::ready) return std::optional<int>();
    return std::optional<int>(ended.get());
}

}  // namespace tandrel::platform
