// Start-up to the first page request, and resident and proportional memory once idle (the
// host process, its WebKit web and network processes, and their total), for `tandrel` and for a
// bare GTK + WebKitGTK window loading the same page in the same run. Needs an X display (bash
// scripts/test-env.sh build/bench/startup/startup_bench).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_tree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kPage =
    "<!doctype html><html><body style='background:#1d3557;color:#fff'>"
    "<h1>Tandrel</h1><p>start-up benchmark page</p></body></html>";

// The UI source: answers every GET with the page and notes when the first one came.
class UiServer {
public:
    UiServer() {
        server_.Get("/.*", [this](const httplib::Request&, httplib::Response& res) {
            Clock::rep none = 0;
            first_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
            res.set_content(kPage, "text/html");
        });
        bound_ = server_.bind_to_port("127.0.0.1", 1420);
        if (bound_) thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~UiServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    bool bound() const { return bound_; }
    void reset() { first_ = 0; }
    bool wait_first(Clock::time_point& at, std::chrono::seconds limit) {
        auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            if (auto t = first_.load()) {
                at = Clock::time_point(Clock::duration(t));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<Clock::rep> first_{0};
    bool bound_ = false;
};

// The program in throwaway HOME/XDG folders, so each start is a first start.
bool launch(tandrel::e2e::ProcessTree& tree, const std::string& program, const fs::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (!kv.starts_with("HOME=") && !kv.starts_with("XDG_")) env.push_back(kv);
    }
    for (const char* d : {"home", "config", "data", "cache"})
        fs::create_directories(home / d);
    env.push_back("HOME=" + (home / "home").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("NO_AT_BRIDGE=1");
    return tree.start(program, env, "/dev/null");
}

struct ProcInfo {
    pid_t parent = 0;
    std::string name;
    double rss_mb = 0;
    double pss_mb = 0;  // shared pages split among the processes that map them
};

double pss_mb(const fs::path& proc) {
    std::ifstream rollup(proc / "smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) return std::atof(line.c_str() + 4) / 1024.0;
    }
    return 0;
}

std::map<pid_t, ProcInfo> processes() {
    std::map<pid_t, ProcInfo> all;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream status(entry.path() / "status");
        ProcInfo info;
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("Name:"))
                info.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.starts_with("PPid:")) info.parent = std::atoi(line.c_str() + 5);
            if (line.starts_with("VmRSS:")) info.rss_mb = std::atof(line.c_str() + 6) / 1024.0;
        }
        info.pss_mb = pss_mb(entry.path());
        all[pid] = info;
    }
    return all;
}

struct Memory {
    double host = 0, web = 0, network = 0, total = 0;
    double host_pss = 0, web_pss = 0, network_pss = 0, total_pss = 0;

    void add(const Memory& m) {
        host += m.host;
        web += m.web;
        network += m.network;
        total += m.total;
        host_pss += m.host_pss;
        web_pss += m.web_pss;
        network_pss += m.network_pss;
        total_pss += m.total_pss;
    }
};

// The host and every process below it (the WebKit helpers, also when started through a
// sandbox launcher).
Memory memory_of(pid_t root) {
    auto all = processes();
    Memory m;
    for (const auto& [pid, info] : all) {
        pid_t p = pid;
        while (p > 1 && p != root) {
            auto it = all.find(p);
            p = it == all.end() ? 0 : it->second.parent;
        }
        if (p != root) continue;
        m.total += info.rss_mb;
        m.total_pss += info.pss_mb;
        if (pid == root) {
            m.host = info.rss_mb;
            m.host_pss = info.pss_mb;
        }
        if (info.name.starts_with("WebKitWebProces")) {
            m.web += info.rss_mb;
            m.web_pss += info.pss_mb;
        }
        if (info.name.starts_with("WebKitNetworkPr")) {
            m.network += info.rss_mb;
            m.network_pss += info.pss_mb;
        }
    }
    return m;
}

// The WebKit helpers outlive the host for a moment and still write into its folders: the
// round ends once every process it started has ended.
bool finish(tandrel::e2e::ProcessTree& tree) {
    auto ended = tree.stop();
    if (!ended.left_running.empty())
        std::fprintf(stderr, "still running:\n%s", ended.left_running.c_str());
    return ended.left_running.empty();
}

void run_startup(benchmark::State& state, const std::string& program) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    UiServer server;
    if (!server.bound()) {
        state.SkipWithError("port 1420 is taken");
        return;
    }
    Memory sum;
    int rounds = 0;
    for (auto _ : state) {
        fs::path home = fs::temp_directory_path() / ("tandrel-bench-" + std::to_string(getpid()));
        server.reset();
        auto start = Clock::now();
        tandrel::e2e::ProcessTree tree;
        bool launched = launch(tree, program, home);
        Clock::time_point first;
        if (!launched || !server.wait_first(first, std::chrono::seconds(30))) {
            finish(tree);
            state.SkipWithError("no page request");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        // Idle: the page has loaded and painted, nothing else is going on.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        sum.add(memory_of(tree.pid()));
        ++rounds;
        if (!finish(tree)) {
            state.SkipWithError("the program's helpers did not end");
            return;
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    if (rounds == 0) return;
    state.counters["host_MB"] = sum.host / rounds;
    state.counters["web_MB"] = sum.web / rounds;
    state.counters["network_MB"] = sum.network / rounds;
    state.counters["total_MB"] = sum.total / rounds;
    state.counters["host_PSS_MB"] = sum.host_pss / rounds;
    state.counters["web_PSS_MB"] = sum.web_pss / rounds;
    state.counters["network_PSS_MB"] = sum.network_pss / rounds;
    state.counters["total_PSS_MB"] = sum.total_pss / rounds;
}

void BM_StartupBareWindow(benchmark::State& state) {
    run_startup(state, BARE_WINDOW_BINARY);
}
void BM_StartupTandrel(benchmark::State& state) {
    run_startup(state, TANDREL_BINARY);
}

// Another build of the host, named by STARTUP_BENCH_OTHER, measured beside this one: a
// before/after comparison in one run.
void BM_StartupOtherBuild(benchmark::State& state) {
    run_startup(state, std::getenv("STARTUP_BENCH_OTHER"));
}

// Interleaved pairs would be fairer still; alternating the benchmarks twice keeps the machine's
// drift out of the comparison well enough.
void add(const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(5)->Unit(
        benchmark::kMillisecond);
}

int register_rounds() {
    for (int round = 0; round < 2; ++round) {
        add("BM_StartupBareWindow", BM_StartupBareWindow);
        if (std::getenv("STARTUP_BENCH_OTHER")) add("BM_StartupOtherBuild", BM_StartupOtherBuild);
        add("BM_StartupTandrel", BM_StartupTandrel);
    }
    return 0;
}
[[maybe_unused]] const int registered = register_rounds();

}  // namespace
