/*
 * Runs the clipboard owner program as a child process in a temporary folder of its own and follows
 * its progress through the lines it appends to <dir>/events. The constructor spawns it, then polls
 * wait_event until it reports focus-in (or shown, with --no-focus) and, with --stale, also owned.
 * When either step fails it stops the child, removes the folder and throws. stop serves both that
 * path and the destructor.
 */
#include "owner_app.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "actions/fake_powershell.h"
#include "probe.h"

extern char** environ;

namespace tandrel::testing {

OwnerApp::OwnerApp(const std::string& program, std::vector<std::string> options)
    : dir_(make_temp_dir()) {
    std::vector<std::string> argv = {program, dir_, "tandrel-clipboard-owner"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    // The pointers in args point into argv's strings, so argv must stay unchanged until
    // posix_spawn returns.
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    auto has = [&](const char* o) {
        return std::find(options.begin(), options.end(), o) != options.end();
    };
    if (pid_ < 0 || !wait_event(has("--no-focus") ? "shown" : "focus-in") ||
        (has("--stale") && !wait_event("owned"))) {
        stop();
        remove_tree(dir_);
        throw std::runtime_error("the clipboard owner did not start");
    }
}

OwnerApp::~OwnerApp() {
    stop();
    remove_tree(dir_);
}

void OwnerApp::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int OwnerApp::count(const std::string& line) const {
    int n = 0;
    std::string all = read_text_file(dir_ + "/events");
    // Only hits at the start of the file or right after a newline count, so whole lines match: in
    // "xfocus-in\n", "focus-in" gives 0. A last line with no newline yet is not counted.
    for (std::size_t at = 0; (at = all.find(line + "\n", at)) != std::string::npos; ++at)
        n += at == 0 || all[at - 1] == '\n';
    return n;
}

bool OwnerApp::wait_event(const std::string& line, std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    // The file is read at least once, even with a zero limit, and then every 10 ms.
    do {
        if (count(line) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace tandrel::testing
