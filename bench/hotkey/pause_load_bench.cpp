// The pause key under load: a configuration of 10,000 shortcuts (the same list again in its one
// profile), the pause key pressed 20 times a second, and meanwhile a trivial command every 5 ms.
// Reports how long those commands waited for the main thread and the configuration lock, for the
// host's press handler, for the handler that did the save and the event's serialisation on the
// main thread, and for a handler that ignores the press (what the machine's load alone makes the
// commands wait), in one run, with the longest time a worker's task (the re-registration) held the
// main thread, and checks that the file ends in the state of the last toggle.
//
// Usage: pause_load_bench [seconds per handler, default 10] [shortcuts, default 10000]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "config/store.h"
#include "hotkey/parse_combo.h"
#include "hotkey/pause_saves.h"
#include "hotkey/press.h"
#include "hotkey/registration.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "shell/app.h"
#include "shell/headless/fake_hotkeys.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

// Whose holds of "main" this thread's are: a worker's (the re-registration), the presses', or
// the commands' (not timed).
enum class Holder { Worker, Press, Command };
thread_local Holder holder = Holder::Worker;
thread_local int main_depth = 0;

void note_max(std::atomic<std::int64_t>& max, std::int64_t ns) {
    for (auto seen = max.load(); ns > seen;)
        if (max.compare_exchange_weak(seen, ns)) break;
}

// Stands for the page: takes the payload and drops it.
class Page : public shell::EventSink {
public:
    Status emit(std::string_view, std::string payload) override {
        std::lock_guard lock(mutex_);
        ++events_;
        bytes_ += payload.size();
        return {};
    }
    std::size_t events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::size_t events_ = 0;
    std::size_t bytes_ = 0;
};

config::AppConfig big_config(int count) {
    const char* mods[] = {"Ctrl",       "Alt",       "Shift",         "Ctrl+Alt",
                          "Ctrl+Shift", "Alt+Shift", "Ctrl+Alt+Shift"};
    std::vector<std::string> keys;
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c)
        keys.emplace_back(1, c);
    for (int f = 1; f <= 20; ++f)
        keys.push_back("F" + std::to_string(f));
    config::AppConfig cfg;
    std::size_t unique = 0;
    for (int i = 0; i < count; ++i) {
        config::Shortcut s;
        s.id = "shortcut-" + std::to_string(i);
        s.name = "Shortcut number " + std::to_string(i);
        std::string combo = "Ctrl+Alt+P";
        while (unique < 7 * keys.size() && combo == "Ctrl+Alt+P") {
            combo = std::string(mods[unique / keys.size()]) + "+" + keys[unique % keys.size()];
            ++unique;
        }
        s.paused = combo == "Ctrl+Alt+P";  // beyond the distinct combinations: kept, not armed
        s.trigger.v = config::Trigger::Hotkey{combo};
        s.actions = {
            config::Action{config::Action::ActivateApp{"Notepad"}},
            config::Action{config::Action::TypeText{
                "Dear customer, thank you for your message. We will get back to you within "
                "two working days with an answer to every question you asked. Regards, \u00C5sa"}},
            config::Action{config::Action::Wait{150}},
            config::Action{config::Action::SendKeys{"Ctrl+Enter"}},
            config::Action{config::Action::RunUrl{"https://example.com/search?q=%CLIPBOARD%"}},
        };
        s.created_at = 1700000000000 + i;
        s.updated_at = 1700000000000 + i;
        cfg.shortcuts.push_back(std::move(s));
    }
    cfg.profiles = {config::Profile{"default", "Default", cfg.shortcuts}};
    cfg.active_profile_id = "default";
    return cfg;
}

// The press handler as it was: save and the event's serialisation on the main thread.
void inline_pause_handler(shell::App& app, const shell::KeyCombo&, shell::KeyState state) {
    if (state == shell::KeyState::Released) return;
    auto toggled = app.state<app::AppState>().config.with([](config::AppConfig& c) {
        c.paused = !c.paused;
        return c;
    });
    if (!toggled) return;
    (void)config::save_config_to_disk(*toggled);
    app.runtime().spawn([&app, copy = *toggled] { hotkey::pause_toggle_task(app, copy); });
    (void)app.emit_json("tandrel://config-updated", toggled->to_json(json::Layout::Compact));
}

// The floor: the press reaches the main thread and does nothing there.
void ignoring_handler(shell::App&, const shell::KeyCombo&, shell::KeyState) {}

struct Figures {
    double max_ms = 0, p99_ms = 0, median_ms = 0;
    double main_max_ms = 0;         // of which waiting for the main thread
    double worker_hold_max_ms = 0;  // the longest hold of the main thread by a worker's task
    double press_hold_max_ms = 0;   // and by a press
    std::size_t commands = 0, presses = 0, events = 0;
    bool final_state_on_disk = false;
    double drain_ms = 0;  // after the last press, until all work was done
};

using Handler = void (*)(shell::App&, const shell::KeyCombo&, shell::KeyState);

Figures run(const config::AppConfig& cfg, Handler handler, double seconds) {
    Page page;
    shell::FakeHotkeyService service;
    shell::App app(page, service);
    std::recursive_mutex main;
    std::atomic<std::int64_t> worker_hold_ns{0}, press_hold_ns{0};
    auto on_main = [&](const std::function<void()>& fn) {
        std::lock_guard lock(main);
        const bool timed = holder != Holder::Command && main_depth == 0;
        const auto start = Clock::now();
        ++main_depth;
        fn();
        --main_depth;
        if (!timed) return;
        const std::int64_t ns = std::chrono::nanoseconds(Clock::now() - start).count();
        note_max(holder == Holder::Worker ? worker_hold_ns : press_hold_ns, ns);
    };
    app.set_main_dispatcher(on_main);
    service.set_main_dispatcher(on_main);
    service.set_handler([&](const shell::KeyCombo& c, shell::KeyState s) { handler(app, c, s); });
    auto state = std::make_shared<app::AppState>();
    (void)state->config.with([&](config::AppConfig& c) { c = cfg; });
    app.manage(state);
    app.manage(std::make_shared<hotkey::PauseSaves>(cfg));  // as the host's setup does
    if (!config::save_config_to_disk(cfg) || !hotkey::register_hotkeys(app, cfg)) std::abort();
    const auto pause = *hotkey::parse_combo(cfg.pause_hotkey);

    Figures f;
    holder = Holder::Command;
    worker_hold_ns = 0;  // not the registration above
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::thread presser([&] {
        holder = Holder::Press;
        auto next = Clock::now();
        while (next < end) {
            service.press(pause);
            ++f.presses;
            next += std::chrono::milliseconds(50);
            std::this_thread::sleep_until(next);
        }
    });
    // A trivial command: the main thread, then the configuration lock, nothing else.
    std::vector<double> waits, main_waits;
    for (auto next = Clock::now(); next < end; next += std::chrono::milliseconds(5)) {
        std::this_thread::sleep_until(next);
        const auto asked = Clock::now();
        Clock::time_point got_main;
        on_main([&] {
            got_main = Clock::now();
            (void)state->config.with([](config::AppConfig& c) { return c.paused; });
        });
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        main_waits.push_back(std::chrono::duration<double, std::milli>(got_main - asked).count());
    }
    presser.join();
    const auto last_press = Clock::now();
    app.runtime().wait_idle();
    f.drain_ms = std::chrono::duration<double, std::milli>(Clock::now() - last_press).count();

    std::sort(waits.begin(), waits.end());
    f.commands = waits.size();
    f.max_ms = waits.back();
    f.p99_ms = waits[waits.size() * 99 / 100];
    f.median_ms = waits[waits.size() / 2];
    f.main_max_ms = *std::max_element(main_waits.begin(), main_waits.end());
    f.events = page.events();
    f.worker_hold_max_ms = static_cast<double>(worker_hold_ns.load()) / 1e6;
    f.press_hold_max_ms = static_cast<double>(press_hold_ns.load()) / 1e6;
    auto text = platform::read_text(config::config_path());
    auto on_disk = config::AppConfig::from_json_text(text ? *text : "");
    auto running = state->config.with([](config::AppConfig& c) { return c.paused; });
    f.final_state_on_disk =
        on_disk && running && on_disk->paused == *running && *running == (f.presses % 2 == 1);
    return f;
}

void print(const char* name, const Figures& f) {
    std::printf(
        "%-24s presses %4zu  events %4zu  commands %5zu  wait median %7.3f ms  p99 %8.3f ms  "
        "max %8.3f ms (main thread %8.3f ms)  longest hold of the main thread by a worker %8.3f "
        "ms, by a press %8.3f ms  work done %8.1f ms after the last press  file in last state: "
        "%s\n",
        name, f.presses, f.events, f.commands, f.median_ms, f.p99_ms, f.max_ms, f.main_max_ms,
        f.worker_hold_max_ms, f.press_hold_max_ms, f.drain_ms,
        f.final_state_on_disk ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    platform::keep_heap_for_reuse();  // as the host's start-up does
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    // The configuration folder on tmpfs where there is one, as the figures were first taken.
    namespace fs = std::filesystem;
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path home = base / ("tandrel-pause-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    const config::AppConfig cfg = big_config(count);
    std::printf("%d shortcuts, %zu bytes on disk, %.0f s per handler\n", count,
                cfg.to_json(json::Layout::Indented).size(), seconds);
    {
        // What one toggle's work costs when done whole.
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        const auto t0 = Clock::now();
        config::AppConfig copy = cfg;
        const auto t1 = Clock::now();
        const std::string compact = copy.to_json(json::Layout::Compact);
        const auto t2 = Clock::now();
        (void)config::save_config_to_disk(copy);
        const auto t3 = Clock::now();
        const bool same = copy == cfg;
        const auto t4 = Clock::now();
        std::printf("one copy %.1f ms, compact text %.1f ms, save %.1f ms, comparison %.1f ms%s\n",
                    ms(t0, t1), ms(t1, t2), ms(t2, t3), ms(t3, t4), same ? "" : " (differs!)");
    }
    const Figures before = run(cfg, inline_pause_handler, seconds);
    print("save on the main thread", before);
    const Figures after = run(cfg, hotkey::on_hotkey, seconds);
    print("host's press handler", after);
    const Figures floor = run(cfg, ignoring_handler, seconds);
    print("press ignored", floor);
    std::printf(
        "longest command wait: %.1f ms before, %.1f ms now: %.0fx shorter; %.1f ms with the "
        "press ignored\n",
        before.max_ms, after.max_ms, before.max_ms / after.max_ms, floor.max_ms);
    std::error_code ec;
    fs::remove_all(home, ec);
    return after.final_state_on_disk && before.final_state_on_disk ? 0 : 1;
}
