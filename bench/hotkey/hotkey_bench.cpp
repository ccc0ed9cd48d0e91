// Latency from a shortcut's key press reaching the handler to its first PowerShell process
// running, against a bare spawn of the same program. The stand-in program reports its own
// start time, so both figures end at the same point.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "hotkey/parse_combo.h"
#include "hotkey/registration.h"
#include "platform/process.h"
#include "shell/app.h"
#include "shell/headless/event_recorder.h"
#include "shell/headless/fake_hotkeys.h"

namespace {

using namespace tandrel;

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The FIFO the stand-in writes to, and PATH pointing at the stand-in first.
struct Fixture {
    std::string dir;
    int fifo = -1;

    Fixture() {
        char tmpl[] = "/tmp/tandrel-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string path = dir + "/start";
        mkfifo(path.c_str(), 0600);
        fifo = open(path.c_str(), O_RDWR);  // read-write: writers never wait for us
        setenv("TANDREL_BENCH_FIFO", path.c_str(), 1);
        std::string search = std::string(TANDREL_FAKE_BIN_DIR) + ":" + std::getenv("PATH");
        setenv("PATH", search.c_str(), 1);
    }
    ~Fixture() {
        close(fifo);
        unlink((dir + "/start").c_str());
        rmdir(dir.c_str());
    }
    long long child_start() const {
        long long ns = 0;
        if (read(fifo, &ns, sizeof ns) != sizeof ns) std::abort();
        return ns;
    }
};

void BM_BareSpawn(benchmark::State& state) {
    Fixture fx;
    const std::vector<std::string> args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                           "Bypass",     "-Command",        "x"};
    for (auto _ : state) {
        long long t0 = now_ns();
        auto r = platform::run_process("powershell", args, platform::kCreateNoWindow);
        if (!r || r->exit_code != 0) state.SkipWithError("the stand-in did not run");
        state.SetIterationTime(static_cast<double>(fx.child_start() - t0) * 1e-9);
    }
}
BENCHMARK(BM_BareSpawn)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A host whose Ctrl+Alt+B runs `action`, among fifty other shortcuts.
struct Host {
    shell::EventRecorder events;
    shell::FakeHotkeyService service;
    shell::App app{events, service};
    shell::KeyCombo combo = *hotkey::parse_combo("Ctrl+Alt+B");

    explicit Host(config::Action action);
};

Host::Host(config::Action action) {
    config::AppConfig cfg;
    config::Shortcut s;
    s.id = "bench";
    s.trigger.v = config::Trigger::Hotkey{"Ctrl+Alt+B"};
    s.actions = {std::move(action)};
    // A realistic configuration: the pressed shortcut among fifty others.
    for (int i = 0; i < 50; ++i) {
        config::Shortcut other = s;
        other.id = "other" + std::to_string(i);
        const char* mods[] = {"Ctrl+Shift+F", "Alt+Shift+F", "Ctrl+Alt+F"};
        other.trigger.v = config::Trigger::Hotkey{mods[i / 20] + std::to_string(i % 20 + 1)};
        cfg.shortcuts.push_back(other);
    }
    cfg.shortcuts.push_back(s);
    auto app_state = std::make_shared<app::AppState>();
    (void)app_state->config.with([&](config::AppConfig& c) { c = cfg; });
    app.manage(app_state);
    if (!hotkey::register_hotkeys(app, cfg)) std::abort();
}

void BM_PressToFirstChild(benchmark::State& state) {
    Fixture fx;
    Host host(config::Action{config::Action::TypeText{"Hello, world!"}});
    for (auto _ : state) {
        long long t0 = now_ns();
        hotkey::on_hotkey(host.app, host.combo, shell::KeyState::Pressed);
        state.SetIterationTime(static_cast<double>(fx.child_start() - t0) * 1e-9);
        host.app.runtime().wait_idle();
    }
}
BENCHMARK(BM_PressToFirstChild)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The host's own share without any process: press, lookup, copy of the actions, task start and
// the runner, for a shortcut whose one action is a zero wait.
void BM_PressToSequenceDone(benchmark::State& state) {
    Host host(config::Action{config::Action::Wait{0}});
    for (auto _ : state) {
        hotkey::on_hotkey(host.app, host.combo, shell::KeyState::Pressed);
        host.app.runtime().wait_idle();
    }
}
BENCHMARK(BM_PressToSequenceDone)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
