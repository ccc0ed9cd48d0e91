// A copy followed by a URL holding "%CLIPBOARD%", as a measurement on the X display ($DISPLAY,
// e.g. inside scripts/test-env.sh): shortcuts that copy and then open a URL holding "%CLIPBOARD%" while the
// clipboard holds "stale". Per row, `runs` runs: how many URLs got the text just copied
// ("fresh"), the old one, none, or failed; and the mean time of the shortcut against its
// yardstick, the same shortcut with no "%CLIPBOARD%" in its URL, measured in the same run.
// The mousepad rows need the editor (apt-get install mousepad); without it they are skipped.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/fake_powershell.h"
#include "actions/runner.h"
#include "config/action.h"
#include "owner_app.h"
#include "platform/desktop.h"
#include "probe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tandrel;
using Clock = std::chrono::steady_clock;
using A = config::Action;

constexpr const char* kUrl = "https://x.test/?q=%CLIPBOARD%";
constexpr const char* kYardstickUrl = "https://x.test/?q=fresh%20text";

std::vector<A> with_url(std::vector<A> actions, const char* url) {
    actions.push_back(A{A::RunUrl{url}});
    return actions;
}

struct Tally {
    int fresh = 0, stale = 0, empty = 0, failed = 0;
    double seconds = 0, yardstick_seconds = 0;
    std::string last_error;
};

class Bench {
public:
    Bench() {
        testing::write_text_file(bin_ + "/xdg-open",
                                 "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + bin_ + "/opened'\n");
        fs::permissions(bin_ + "/xdg-open", fs::perms::owner_all);
        setenv("PATH", (bin_ + ":" + std::getenv("PATH")).c_str(), 1);
    }
    ~Bench() { testing::remove_tree(bin_); }

    // Runs the shortcut once with the clipboard in its URL and once without; `prepare` sets the
    // scene before each.
    void run(Tally& t, const std::vector<A>& shortcut, const std::function<void()>& prepare) {
        prepare();
        fs::remove(bin_ + "/opened");
        auto start = Clock::now();
        Status st = actions::run_sequence(with_url(shortcut, kUrl), *desktop_);
        t.seconds += std::chrono::duration<double>(Clock::now() - start).count();
        std::string opened = testing::read_text_file(bin_ + "/opened");
        if (!st) {
            ++t.failed;
            t.last_error = st.error();
        } else if (opened == std::string(kYardstickUrl) + "\n") {
            ++t.fresh;
        } else if (opened == "https://x.test/?q=stale\n") {
            ++t.stale;
        } else {
            ++t.empty;
        }
        prepare();
        start = Clock::now();
        (void)actions::run_sequence(with_url(shortcut, kYardstickUrl), *desktop_);
        t.yardstick_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    std::string bin_ = testing::make_temp_dir();
    std::unique_ptr<platform::Desktop> desktop_ = platform::make_native_desktop();
};

void report(const char* row, const Tally& t, int runs) {
    double mean = t.seconds / runs, yard = t.yardstick_seconds / runs;
    std::printf(
        "%-46s fresh %2d/%d  stale %2d  empty %2d  failed %2d  %6.3f s  yardstick %6.3f s"
        "  ratio %5.2f\n",
        row, t.fresh, runs, t.stale, t.empty, t.failed, mean, yard, mean / yard);
    if (t.failed) std::printf("%-46s   failure: %s\n", "", t.last_error.c_str());
    std::fflush(stdout);
}

// The three shortcuts of the issue in a focused editor window that holds "fresh text".
void editor_rows(Bench& bench, const std::string& editor, int runs,
                 const std::function<void()>& hold_stale) {
    const std::vector<A> select_copy = {A{A::SendKeys{"Ctrl+A"}}, A{A::ClipboardCopy{}}};
    const std::vector<A> type_select_copy = {A{A::SendKeys{"Ctrl+A"}}, A{A::TypeText{"fresh text"}},
                                             A{A::SendKeys{"Ctrl+A"}}, A{A::ClipboardCopy{}}};
    const std::vector<A> type_wait_copy = {A{A::SendKeys{"Ctrl+A"}}, A{A::TypeText{"fresh text"}},
                                           A{A::Wait{500}}, A{A::SendKeys{"Ctrl+A"}},
                                           A{A::ClipboardCopy{}}};
    const std::pair<const char*, const std::vector<A>*> rows[] = {
        {", text already there", &select_copy},
        {", the shortcut types it first", &type_select_copy},
        {", typed, 500 ms wait, then copy", &type_wait_copy},
    };
    for (const auto& [name, shortcut] : rows) {
        Tally t;
        for (int i = 0; i < runs; ++i)
            bench.run(t, *shortcut, hold_stale);
        report((editor + name).c_str(), t, runs);
    }
}

// Mousepad on a file holding "fresh text", focused; stopped at the end.
class MousepadWindow {
public:
    MousepadWindow() {
        testing::write_text_file(dir_ + "/fresh.txt", "fresh text");
        std::string file = dir_ + "/fresh.txt";
        char* argv[] = {const_cast<char*>("mousepad"), const_cast<char*>("--disable-server"),
                        file.data(), nullptr};
        if (posix_spawnp(&pid_, "mousepad", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        focused_ = pid_ > 0 && testing::run_command({"timeout", "20", "xdotool", "search", "--sync",
                                                     "--onlyvisible", "--class", "mousepad",
                                                     "windowfocus", "--sync"}) == 0;
    }
    ~MousepadWindow() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        testing::remove_tree(dir_);
    }
    bool focused() const { return focused_; }

private:
    std::string dir_ = testing::make_temp_dir();
    pid_t pid_ = -1;
    bool focused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    if (!std::getenv("DISPLAY") || runs <= 0) {
        std::fprintf(stderr, "usage (on an X display): clipboard_bench [runs]\n");
        return 2;
    }
    setenv("NO_AT_BRIDGE", "1", 1);
    Bench bench;
    // The old text, held by another application while the shortcut runs.
    std::unique_ptr<testing::OwnerApp> holder;
    auto hold_stale = [&] {
        holder.reset();
        holder = std::make_unique<testing::OwnerApp>(
            CLIPBOARD_OWNER, std::vector<std::string>{"--stale", "stale", "--no-focus"});
    };
    {
        testing::Probe window("tandrel-clipboard-bench");
        (void)actions::run_sequence({A{A::TypeText{"fresh text"}}},
                                    *platform::make_native_desktop());
        window.text_once("fresh text");
        editor_rows(bench, "GTK window", runs, hold_stale);
    }
    if (MousepadWindow mousepad; mousepad.focused())
        editor_rows(bench, "mousepad", runs, hold_stale);
    else
        std::printf("mousepad: not installed or its window did not show; rows skipped\n");
    holder.reset();
    {
        // An application that takes the clipboard 300 to 750 ms after Ctrl+C, and answers at once.
        Tally slow;
        std::unique_ptr<testing::OwnerApp> app;
        int i = 0;
        auto slow_app = [&] {
            app.reset();
            std::string after = std::to_string(300 + 50 * (i++ % 10));
            app = std::make_unique<testing::OwnerApp>(
                CLIPBOARD_OWNER, std::vector<std::string>{"--stale", "stale", "--copy",
                                                          "fresh text", "--own-after", after});
        };
        for (int r = 0; r < runs; ++r)
            bench.run(slow, {A{A::ClipboardCopy{}}}, slow_app);
        report("slow application (takes it 300-750 ms late)", slow, runs);

        Tally silent;
        auto silent_app = [&] {
            app.reset();
            app = std::make_unique<testing::OwnerApp>(
                CLIPBOARD_OWNER,
                std::vector<std::string>{"--copy", "fresh text", "--answer-after", "never"});
        };
        for (int r = 0; r < runs; ++r)
            bench.run(silent, {A{A::ClipboardCopy{}}}, silent_app);
        report("an owner that never answers", silent, runs);

        Tally no_copy;
        for (int r = 0; r < runs; ++r)
            bench.run(no_copy, {}, hold_stale);
        report("no copy: the URL alone (old text expected)", no_copy, runs);
    }
    return 0;
}
