#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_tree.h"

namespace httplib {
class Server;
}

namespace tandrel::e2e {

using namespace std::chrono_literals;

// What the test pages post back: a name and a JSON text, kept until the test reads them.
class Reports {
public:
    void put(const std::string& name, std::string body);
    // The report, once it is there; nullopt when it has not come within `limit`.
    std::optional<std::string> wait(const std::string& name, std::chrono::milliseconds limit = 30s);
    bool has(const std::string& name);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<std::string, std::string> reports_;
};

// A small web server on 127.0.0.1:<port> serving the test pages. GET "/" answers with the page
// chosen by the test; POST "/report/<name>" stores the body. Every request is counted, with
// the time the first one came.
class PageServer {
public:
    PageServer(int port, std::filesystem::path pages, Reports& reports);
    ~PageServer();
    void set_root(std::string page);
    // Serves text under /<name> in place of a file of the pages folder.
    void add_generated(std::string name, std::string text);
    bool running() const { return started_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::string root_ = "blank.html";
    std::map<std::string, std::string> generated_;
    bool started_ = false;
};

// The real `tandrel` binary in a folder of its own: its HOME and XDG folders, a PATH that
// starts with its own bin folder (for a fake powershell), standard error kept in a file. Once
// stopped, no process it started is left: the folder can go.
class Host {
public:
    explicit Host(std::filesystem::path root);
    ~Host();
    std::filesystem::path config_file() const;
    std::filesystem::path bin_dir() const { return root_ / "bin"; }
    std::filesystem::path root() const { return root_; }
    void start();
    // Ends the process (SIGTERM, then SIGKILL) and waits for every process it started (a
    // failure names those that outlive a generous bound); the host's wait status.
    int stop();
    bool alive() { return tree_.running(); }
    pid_t pid() const { return tree_.pid(); }
    std::string stderr_text() const;

private:
    std::filesystem::path root_;
    ProcessTree tree_;
};

// Runs a command (argv, no shell) and returns its standard output; nullopt when it fails.
std::optional<std::string> run(const std::vector<std::string>& argv);

// Polls until pred holds or limit passes.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s);

// The X window id of the host's top-level window titled title, or 0.
unsigned long find_window(const std::string& title);

struct WindowSize {
    int width = 0;
    int height = 0;
};
std::optional<WindowSize> window_size(unsigned long id);

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& text);

}  // namespace tandrel::e2e
