// Typing speed and fidelity on the X display ($DISPLAY, e.g. inside scripts/test-env.sh):
// 10,000 mixed characters typed into a test window by the X11 desktop backend, then by
// `xdotool type` (its default delay, and --delay 0) in the same run. For each: characters per
// second until the window holds the whole text, and how many characters were lost or extra
// (against the longest common subsequence, so a reordering counts as one lost and one extra).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "platform/desktop.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The argv holds pointers into the caller's strings, which must outlive the call. It searches
// PATH, returns without waiting, and returns -1 if the spawn fails.
pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

// Returns the exit status only for a normal exit; returns -1 if the spawn failed or the child
// ended on a signal.
int run(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    int st = 0;
    if (pid > 0) waitpid(pid, &st, 0);
    return pid > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A file that cannot be opened yields an empty string, which the polling loops in Window read as
// the file not being there yet.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts code points rather than bytes, so "é" (two bytes) is one element; lcs and report compare
// texts in these units.
std::u32string code_points(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = tandrel::decode_utf8(s, i);
        out += c.cp;
        i += c.len;
    }
    return out;
}

// Words of several scripts, SendKeys specials, an emoji with a skin tone, separated by spaces,
// tabs and line feeds, in a fixed pseudo-random order; cut to exactly n code points.
std::string mixed_text(std::size_t n) {
    const std::vector<std::string> words = {"The",
                                            "quick",
                                            "brown",
                                            "fox",
                                            "jumps",
                                            "over",
                                            "the",
                                            "lazy",
                                            "dog",
                                            "{+}",
                                            "~^%",
                                            "(x)",
                                            "[y]",
                                            "d\u00e9j\u00e0",
                                            "vu",
                                            "Stra\u00dfe",
                                            "\u03a9\u03bc\u03ad\u03b3\u03b1",
                                            "\u041f\u0440\u0438\u0432\u0435\u0442",
                                            "\u65e5\u672c\u8a9e",
                                            "\u4e2d\u6587",
                                            "\ud55c\uad6d\uc5b4",
                                            "\U0001F600",
                                            "\U0001F44D\U0001F3FD",
                                            "42",
                                            "3.14",
                                            "e-mail@x.test",
                                            "C:\\path",
                                            "\"q\"",
                                            "'s"};
    std::string out;
    std::size_t count = 0;
    // A fixed seed gives the same text on every run. Each word uses two draws: one picks the word,
    // and the next picks its separator, where 0 gives a line feed, 1 a tab, and 2 to 9 a space.
    unsigned seed = 12345;
    while (count < n) {
        seed = seed * 1103515245 + 12345;
        std::string w = words[(seed >> 16) % words.size()];
        seed = seed * 1103515245 + 12345;
        unsigned sep = (seed >> 16) % 10;
        w += sep == 0 ? "\n" : sep == 1 ? "\t" : " ";
        // Copies one code point at a time and stops at n even in the middle of a word, e.g. n = 3
        // with "Straße" first gives "Str". The thumbs-up with a skin tone counts as two code
        // points.
        for (std::size_t i = 0; i < w.size() && count < n; ++count) {
            std::size_t len = tandrel::decode_utf8(w, i).len;
            out += w.substr(i, len);
            i += len;
        }
    }
    return out;
}

// Keeps only two rows of the dynamic-programming table: O(|a|·|b|) steps and O(|b|) memory, so
// 10,000 code points each take about 10^8 steps. For example, "ab" against "ba" gives 1, which
// report shows as one lost and one extra.
std::size_t lcs(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (char32_t x : a) {
        for (std::size_t j = 0; j < b.size(); ++j)
            cur[j + 1] = x == b[j] ? prev[j] + 1 : std::max(prev[j + 1], cur[j]);
        // After the swap, prev holds the row just finished; every cur[j+1] is rewritten on the
        // next pass, and cur[0] stays 0.
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

class Window {
public:
    // Waits up to 5 s (500 × 10 ms) for "shown" in the events file, then retries activation up to
    // 100 times 50 ms apart until "focus-in" appears. Neither wait fails the constructor; the
    // measurement goes ahead regardless.
    explicit Window(const std::string& binary) {
        char pattern[] = "/tmp/tandrel-typing-bench-XXXXXX";
        dir_ = mkdtemp(pattern);
        pid_ = spawn({binary, dir_, "tandrel-typing-bench", "tandrel-typing-bench"});
        for (int i = 0; i < 500 && read_file(dir_ + "/events").find("shown") == std::string::npos;
             ++i)
            std::this_thread::sleep_for(10ms);
        // Focusing fails until the window is mapped.
        for (int i = 0;
             i < 100 && read_file(dir_ + "/events").find("focus-in") == std::string::npos; ++i) {
            (void)tandrel::platform::make_native_desktop()->activate_app("tandrel-typing-bench");
            std::this_thread::sleep_for(50ms);
        }
    }
    ~Window() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }
    // Removes any old answer, creates a "request" file, then polls up to about 60 s (60,000 × 1
    // ms) for "text" to appear. If the window process has already been reaped, it returns empty
    // and sets pid_ to -1, which also ends settle's loop.
    std::string text() {
        fs::remove(dir_ + "/text");
        int st = 0;
        if (pid_ > 0 && waitpid(pid_, &st, WNOHANG) == pid_) {
            std::printf("  (the test window ended, status %d: what it had is lost)\n", st);
            pid_ = -1;
        }
        if (pid_ < 0) return {};
        std::ofstream(dir_ + "/request");
        // A window busy with a backlog of key events answers late; wait for it.
        for (int i = 0; i < 60000 && !fs::exists(dir_ + "/text"); ++i)
            std::this_thread::sleep_for(1ms);
        return read_file(dir_ + "/text");
    }
    // The time from `start` until the text equals `expected`, or until it stopped changing for
    // `quiet`; the text last seen.
    std::pair<double, std::string> settle(Clock::time_point start, const std::string& expected,
                                          std::chrono::seconds quiet) {
        // Polls every 20 ms. When the text never matches, the end time is the last change rather
        // than now, so a stuck window is not charged the quiet period: text frozen and wrong at
        // 3.2 s reports 3.2 s.
        std::string last = text();
        auto changed = Clock::now();
        while (pid_ > 0 && last != expected && Clock::now() - changed < quiet) {
            std::this_thread::sleep_for(20ms);
            std::string now = text();
            if (now != last) changed = Clock::now();
            last = std::move(now);
        }
        auto end = last == expected ? Clock::now() : changed;
        return {std::chrono::duration<double>(end - start).count(), last};
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
};

// The rate divides the requested count n, not the code points received. "lost" counts expected
// code points outside the common subsequence, and "extra" counts surplus ones in what arrived.
void report(const char* who, std::size_t n, double seconds, const std::string& got,
            const std::string& expected) {
    std::u32string a = code_points(expected), b = code_points(got);
    std::size_t common = lcs(a, b);
    std::printf("%-28s %8.1f chars/s  %7.2f s  exact: %-3s  lost: %zu  extra: %zu\n", who,
                static_cast<double>(n) / seconds, seconds, got == expected ? "yes" : "no",
                a.size() - common, b.size() - common);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display (run inside scripts/test-env.sh)\n");
        return 2;
    }
    setenv("NO_AT_BRIDGE", "1", 1);
    const std::string text = mixed_text(n);
    std::printf(
        "%zu characters (%zu bytes), %zu distinct\n", code_points(text).size(), text.size(), [&] {
            std::u32string cps = code_points(text);
            std::sort(cps.begin(), cps.end());
            return static_cast<std::size_t>(std::unique(cps.begin(), cps.end()) - cps.begin());
        }());

    auto desktop = tandrel::platform::make_native_desktop();
    // The mixed text, then plain ASCII (letters, digits, punctuation, spaces), which xdotool
    // types from the keyboard map alone.
    std::string ascii;
    // The literal has exactly 44 characters, matching the modulus, so every index is in range.
    for (std::size_t i = 0; i < n; ++i)
        ascii += "abcdefghij KLMNOPQRST 0123456789 .,;:!?-_/()"[(i * 7919) % 44];
    // For each sample, type_text runs first, then xdotool at delay 12 and delay 0, each in a fresh
    // window so earlier keystrokes cannot leak into the next result.
    for (const auto& [name, sample] : {std::pair{"mixed", text}, std::pair{"ascii", ascii}}) {
        std::printf("-- %s\n", name);
        {
            Window w(BENCH_WINDOW);
            auto start = Clock::now();
            // Timing starts before the call; a failure is printed but still settled and reported,
            // so partial text shows up as lost characters.
            auto st = desktop->type_text(sample);
            if (!st) std::printf("type_text failed: %s\n", st.error().c_str());
            auto [seconds, got] = w.settle(start, sample, 5s);
            report("tandrel type_text", n, seconds, got, sample);
        }
        for (const char* delay : {"12", "0"}) {
            Window w(BENCH_WINDOW);
            auto start = Clock::now();
            // "--" keeps a sample that starts with '-' from being read as an option.
            int status = run({"xdotool", "type", "--delay", delay, "--", sample});
            auto [seconds, got] = w.settle(start, sample, 5s);
            std::string who = std::string("xdotool type --delay ") + delay;
            report(who.c_str(), n, seconds, got, sample);
            // Printed after the report, so the measured row still appears when xdotool fails.
            if (status != 0) std::printf("  (xdotool exited with status %d)\n", status);
        }
    }
    return 0;
}
