// A foreign frame floods the window's message handler: 100 posts of 20 MB each, one after the
// other, as a JSON call with one long string or with a long array of numbers. Measured: the
// busy time of the host's main thread while the flood lasts, the host's peak resident memory,
// and the longest wait of the local page's own calls meanwhile; for `tandrel` and for the
// yardstick (WebKit's own transfer to a handler that reads nothing) in the same run. Needs an X
// display (bash scripts/test-env.sh build/bench/shell/flood_bench). A flood still running after
// 300 s is measured where it stands; posts_answered tells how far it came. FLOOD_BENCH_OTHER
// names another build of the host to measure beside this one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_tree.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPosts = 100;
constexpr int kMegabytes = 20;
constexpr int kLimitSeconds = 300;

// The local page: a foreign frame, and calls of its own every 50 ms while the flood lasts.
constexpr const char* kLocalPage = R"(<!doctype html><html><body>
<iframe src="http://127.0.0.1:1421/flood?@QUERY@"></iframe>
<script>
let worst = 0, calls = 0, done = false;
const bridge = window.__TANDREL__;
(async () => {
  while (bridge && !done) {
    const t = performance.now();
    await bridge.invoke('shell:app|name').catch(() => {});
    worst = Math.max(worst, performance.now() - t);
    calls++;
    await new Promise((r) => setTimeout(r, 50));
  }
})();
window.addEventListener('message', (e) => {
  if (e.data !== 'flood-done') return;
  done = true;
  fetch('/done', { method: 'POST', body: JSON.stringify({ worst, calls }) });
});
</script></body></html>)";

constexpr const char* kFloodFrame = R"(<!doctype html><html><body><script>
(async () => {
  const q = new URLSearchParams(location.search);
  const size = q.get('mb') * 1000 * 1000, posts = +q.get('posts');
  const text = q.get('shape') === 'array'
    ? '{"cmd":"load_config","args":{"list":[' + '0,'.repeat(size / 2 - 1) + '0]}}'
    : JSON.stringify({ cmd: 'load_config', args: { pad: 'x'.repeat(size) } });
  const port = window.webkit.messageHandlers.tandrel;
  await fetch('/start', { method: 'POST' });
  for (let i = 0; i < posts; i++) {
    try { await port.postMessage(text); } catch (_) {}
    fetch('/answered', { method: 'POST' });
  }
  parent.postMessage('flood-done', '*');
})();
</script></body></html>)";

struct Sample {
    double cpu_s = 0;    // the main thread's user and system time
    double peak_mb = 0;  // VmHWM
    Clock::time_point at;
};

Sample sample(pid_t pid) {
    Sample s;
    s.at = Clock::now();
    std::string p = "/proc/" + std::to_string(pid);
    std::ifstream stat(p + "/task/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string f;
        unsigned long long utime = 0, stime = 0;
        for (int n = 3; fields >> f; ++n) {  // field 3 is the state
            if (n == 14) utime = std::stoull(f);
            if (n == 15) {
                stime = std::stoull(f);
                break;
            }
        }
        s.cpu_s = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(p + "/status");
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) s.peak_mb = std::atof(line.c_str() + 6) / 1024.0;
    }
    return s;
}

// The two origins of the flood, and what the pages tell.
class Servers {
public:
    Servers(pid_t& pid, const std::string& query) : pid_(pid) {
        std::string page = kLocalPage;
        page.replace(page.find("@QUERY@"), 7, query);
        local_.Get("/", [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
        local_.Post("/done", [this](const httplib::Request& req, httplib::Response& res) {
            note(done_, req.body);
            res.set_content("ok", "text/plain");
        });
        foreign_.Get("/flood", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFloodFrame, "text/html");
        });
        foreign_.Post("/start", [this](const httplib::Request&, httplib::Response& res) {
            note(start_, "");
            res.set_content("ok", "text/plain");
        });
        foreign_.Post("/answered", [this](const httplib::Request&, httplib::Response& res) {
            ++answered_;
            res.set_content("ok", "text/plain");
        });
        bound_ = local_.bind_to_port("127.0.0.1", 1420) && foreign_.bind_to_port("127.0.0.1", 1421);
        if (bound_) {
            threads_.emplace_back([this] { local_.listen_after_bind(); });
            threads_.emplace_back([this] { foreign_.listen_after_bind(); });
        }
    }
    ~Servers() {
        local_.stop();
        foreign_.stop();
        for (auto& t : threads_)
            t.join();
    }
    bool bound() const { return bound_; }
    int answered() const { return answered_; }
    // Where the host stands now, for a flood that has not ended in time.
    Sample now() const { return sample(pid_); }

    struct Note {
        Sample sample;
        std::string body;
    };
    std::optional<Note> wait_start(std::chrono::seconds limit) { return wait(start_, limit); }
    std::optional<Note> wait_done(std::chrono::seconds limit) { return wait(done_, limit); }

private:
    void note(std::optional<Note>& slot, std::string body) {
        Sample s = sample(pid_);
        std::lock_guard lock(mutex_);
        slot = Note{s, std::move(body)};
        changed_.notify_all();
    }
    std::optional<Note> wait(std::optional<Note>& slot, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return slot.has_value(); });
        return slot;
    }

    pid_t& pid_;
    httplib::Server local_, foreign_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Note> start_, done_;
    std::atomic<int> answered_{0};
    bool bound_ = false;
};

// The program in this process's environment: scripts/test-env.sh gives it throwaway HOME and
// XDG folders.
bool launch(tandrel::e2e::ProcessTree& tree, const std::string& program) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return tree.start(program, env, "/dev/null");
}

// Ends the host, and the round ends once its WebKit helpers have ended too.
void finish(tandrel::e2e::ProcessTree& tree) {
    auto ended = tree.stop();
    if (!ended.left_running.empty())
        std::fprintf(stderr, "still running:\n%s", ended.left_running.c_str());
}

double number_after(const std::string& body, const std::string& key) {
    auto at = body.find("\"" + key + "\":");
    return at == std::string::npos ? 0 : std::atof(body.c_str() + at + key.size() + 3);
}

void run_flood(benchmark::State& state, const char* program, const char* shape) {
    if (!std::getenv("DISPLAY") || !std::getenv("TANDREL_TEST_KEYRING") || !program) {
        state.SkipWithError("run it under scripts/test-env.sh");
        return;
    }
    pid_t pid = -1;
    std::string query = std::string("shape=") + shape + "&posts=" + std::to_string(kPosts) +
                        "&mb=" + std::to_string(kMegabytes);
    for (auto _ : state) {
        Servers servers(pid, query);
        if (!servers.bound()) {
            state.SkipWithError("port 1420 or 1421 is taken");
            return;
        }
        tandrel::e2e::ProcessTree tree;
        pid = launch(tree, program) ? tree.pid() : -1;
        auto start = servers.wait_start(std::chrono::seconds(60));
        auto done = start ? servers.wait_done(std::chrono::seconds(kLimitSeconds)) : std::nullopt;
        // A flood that outlasts the limit is measured where it stands.
        Sample end = done ? done->sample : servers.now();
        const int answered = servers.answered();
        finish(tree);
        if (!start) {
            state.SkipWithError("the flood did not start");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end.at - start->sample.at).count());
        state.counters["posts_answered"] = answered;
        state.counters["main_busy_s"] = end.cpu_s - start->sample.cpu_s;
        state.counters["host_peak_MB"] = end.peak_mb;
        state.counters["host_peak_before_MB"] = start->sample.peak_mb;
        if (done) {
            state.counters["local_worst_wait_ms"] = number_after(done->body, "worst");
            state.counters["local_calls"] = number_after(done->body, "calls");
        }
    }
}

void add(const std::string& name, const char* program, const char* shape) {
    benchmark::RegisterBenchmark(
        name.c_str(), [program, shape](benchmark::State& s) { run_flood(s, program, shape); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}

int register_all() {
    for (const char* shape : {"string", "array"}) {
        add(std::string("BM_FloodYardstick/") + shape, YARDSTICK_BINARY, shape);
        if (const char* other = std::getenv("FLOOD_BENCH_OTHER"))
            add(std::string("BM_FloodOtherBuild/") + shape, other, shape);
        add(std::string("BM_FloodTandrel/") + shape, TANDREL_BINARY, shape);
    }
    return 0;
}
[[maybe_unused]] const int registered = register_all();

}  // namespace
