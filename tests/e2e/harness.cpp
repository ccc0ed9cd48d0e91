/*
 * Runs the real binary for end-to-end tests and collects what its pages send back. A local HTTP
 * server, serving on its own thread, hands out test pages and downloads and stores each posted
 * report in a Reports store. The test thread blocks on that store until a named report arrives;
 * one mutex and condition variable guard it. A Host gives the binary a private folder tree with
 * its own HOME, XDG folders and PATH, and starts and reaps it through a ProcessTree. Small helpers
 * run commands, poll conditions and read X window data through xdotool and xwininfo.
 */
#include "harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tandrel::e2e {

namespace fs = std::filesystem;

// Putting a name again replaces the earlier body. The notify comes after the lock is released so a
// woken waiter does not block at once on the mutex.
void Reports::put(const std::string& name, std::string body) {
    {
        std::lock_guard lock(mutex_);
        reports_[name] = std::move(body);
    }
    arrived_.notify_all();
}

std::optional<std::string> Reports::wait(const std::string& name, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate is checked again on each wakeup, spurious ones included, so this is false only
    // when the name is still absent at the limit.
    if (!arrived_.wait_for(lock, limit, [&] { return reports_.count(name) > 0; })) {
        return std::nullopt;
    }
    // Reports stay in the map, so a later wait for the same name returns at once with a copy.
    return reports_[name];
}

bool Reports::has(const std::string& name) {
    std::lock_guard lock(mutex_);
    return reports_.count(name) > 0;
}

PageServer::PageServer(int port, fs::path pages, Reports& reports)
    : server_(std::make_unique<httplib::Server>()) {
    // root_ is copied under the lock so set_root may change it between requests; the file is read
    // outside the lock.
    server_->Get("/", [this, pages](const httplib::Request&, httplib::Response& res) {
        std::string page;
        {
            std::lock_guard lock(mutex_);
            page = root_;
        }
        res.set_content(read_file(pages / page), "text/html");
    });
    // The pattern allows no slash or dot other than the one before the extension, so a name cannot
    // leave the pages folder. A generated text wins over a file of the same name.
    server_->Get(R"(/([a-z0-9_-]+\.(html|js)))",
                 [this, pages](const httplib::Request& req, httplib::Response& res) {
                     std::string name = req.matches[1];
                     const char* type = name.ends_with(".js") ? "text/javascript" : "text/html";
                     std::lock_guard lock(mutex_);
                     if (auto it = generated_.find(name); it != generated_.end()) {
                         res.set_content(it->second, type);
                     } else if (fs::exists(pages / name)) {
                         res.set_content(read_file(pages / name), type);
                     } else {
                         res.status = 404;
                     }
                 });
    // A file to download: Content-Type from `type`, an attachment named <name> with attach=1;
    // asked for by GET or by a form's POST; with via=302, first a redirect to the same without
    // it. Each answer is noted as the report "served-<name>".
    auto download = [&reports](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.matches[1];
        // For example, /download/a.txt?via=302 redirects to /download/a.txt?attach=1. The redirect
        // drops `type`, so the second answer is application/octet-stream, and only that answer is
        // reported.
        if (req.get_param_value("via") == "302") {
            res.set_redirect("/download/" + name + "?attach=1");
            return;
        }
        if (req.get_param_value("attach") == "1") {
            res.set_header("Content-Disposition", "attachment; filename=" + name);
        }
        std::string type = req.get_param_value("type");
        res.set_content("written by a page\n", type.empty() ? "application/octet-stream" : type);
        // The body is empty because only the report's presence matters to has and wait.
        reports.put("served-" + name, "");
    };
    server_->Get(R"(/download/([a-z0-9_.-]+))", download);
    server_->Post(R"(/download/([a-z0-9_.-]+))", download);
    server_->Post(R"(/report/([a-z0-9_-]+))",
                  [&reports](const httplib::Request& req, httplib::Response& res) {
                      reports.put(req.matches[1], req.body);
                      // Lets a page loaded from another origin read the answer to its post.
                      res.set_header("Access-Control-Allow-Origin", "*");
                      res.set_content("ok", "text/plain");
                  });
    // Another run of these tests (another build folder) may hold the port: wait for it. Without
    // httplib's SO_REUSEPORT, as two servers on one port would share each other's requests; and
    // not inherited, as a program the tests start (or its helpers) would go on holding the port.
    server_->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        fcntl(sock, F_SETFD, FD_CLOEXEC);
    });
    // The assignment keeps the last bind result. eventually retries every 50 ms for up to 60 s; if
    // the bind never succeeds, no thread starts and running() is false.
    eventually([&] { return started_ = server_->bind_to_port("127.0.0.1", port); }, 60s);
    if (started_) thread_ = std::thread([this] { server_->listen_after_bind(); });
}

PageServer::~PageServer() {
    // stop makes listen_after_bind return, so the join below cannot hang.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void PageServer::set_root(std::string page) {
    std::lock_guard lock(mutex_);
    root_ = std::move(page);
}

void PageServer::add_generated(std::string name, std::string text) {
    std::lock_guard lock(mutex_);
    generated_[std::move(name)] = std::move(text);
}

Host::Host(fs::path root) : root_(std::move(root)) {
    for (const char* d : {"home", "config", "data", "cache", "runtime", "bin"}) {
        fs::create_directories(root_ / d);
    }
    // The XDG base directory rules require the runtime folder to be readable by its owner only
    // (0700).
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
}

Host::~Host() {
    stop();
}

fs::path Host::config_file() const {
    return root_ / "config" / "Tandrel" / "shortcuts.json";
}

void Host::start() {
    std::vector<std::string> env;
    // Drops inherited variables the host gets its own values for, so each appears exactly once;
    // everything else passes through.
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        static const char* kOwn[] = {"HOME=",           "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                     "XDG_CACHE_HOME=", "XDG_RUNTIME_DIR=", "PATH="};
        bool own = false;
        for (const char* k : kOwn)
            own = own || kv.starts_with(k);
        if (!own) env.push_back(kv);
    }
    const char* path = std::getenv("PATH");
    // bin_dir comes first so programs placed there shadow same-named ones; without a PATH,
    // /usr/bin:/bin follows it.
    env.push_back("PATH=" + bin_dir().string() + ":" + (path ? path : "/usr/bin:/bin"));
    env.push_back("HOME=" + (root_ / "home").string());
    env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
    env.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (root_ / "runtime").string());
    env.push_back("NO_AT_BRIDGE=1");
    if (!tree_.start(TANDREL_BINARY, env, (root_ / "stderr.txt").string()))
        ADD_FAILURE() << "could not start " << TANDREL_BINARY;
}

int Host::stop() {
    auto ended = tree_.stop();
    // Non-empty only when a process outlived the tree's bound; it was killed, and the test is
    // failed without being stopped.
    if (!ended.left_running.empty()) {
        ADD_FAILURE() << "processes the host started still ran a minute after it ended "
                         "(killed since):\n"
                      << ended.left_running;
    }
    return ended.status;
}

std::string Host::stderr_text() const {
    return read_file(root_ / "stderr.txt");
}

std::optional<std::string> run(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to the pipe, its copy of the read end is closed, and stderr goes to
    // /dev/null.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Draining before waitpid keeps a child with more output than the pipe buffer from blocking
    // forever.
    while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, n);
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal or a non-zero exit discards whatever output was read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(50ms);
    }
    // One last check after the deadline means a limit of zero still tests pred once.
    return pred();
}

unsigned long find_window(const std::string& title) {
    // The anchors match the whole title only. With several matches, strtoul stops at the first
    // newline and takes the first id.
    auto out = run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (!out || out->empty()) return 0;
    return std::strtoul(out->c_str(), nullptr, 10);
}

std::optional<WindowSize> window_size(unsigned long id) {
    auto out = run({"xwininfo", "-id", std::to_string(id)});
    if (!out) return std::nullopt;
    WindowSize size;
    std::istringstream lines(*out);
    std::string line;
    while (std::getline(lines, line)) {
        // xwininfo prints lines such as "  Width: 800"; 7 skips "Width: ", giving 800. A missing
        // line leaves its field at 0.
        if (auto at = line.find("Width: "); at != std::string::npos) {
            size.width = std::atoi(line.c_str() + at + 7);
        }
        if (auto at = line.find("Height: "); at != std::string::npos) {
            size.height = std::atoi(line.c_str() + at + 8);
        }
    }
    return size;
}

std::string read_file(const fs::path& p) {
    // A missing or unreadable file yields an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // trunc replaces any earlier contents, and the parent folders are created first.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace tandrel::e2e
