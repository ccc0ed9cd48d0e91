#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/store.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

// In memory where possible: a kill tests what other processes see, which a disk's flush speed
// does not change, and the rounds stay quick.
fs::path quick_base() {
    const fs::path shm = "/dev/shm";
    return fs::is_directory(shm) ? shm : fs::temp_directory_path();
}

microseconds time_one_save(const AppConfig& c) {
    (void)save_config_to_disk(c);
    const auto t0 = std::chrono::steady_clock::now();
    (void)save_config_to_disk(c);
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - t0);
}

// Saves `first` and `second` in turn until killed (or, should the parent be gone, for a while),
// after one warm save that it reports through `ready`, so kills land in warm saves whatever fork
// costs. Each failed save's text goes to `failures` in one short write, so lines of two savers
// do not mix.
[[noreturn]] void save_until_killed(const AppConfig& first, const AppConfig& second, int ready,
                                    int failures) {
    auto save = [&](const AppConfig& c) {
        if (Status s = save_config_to_disk(c); !s) {
            const std::string line = s.error().substr(0, 200) + "\n";
            (void)!::write(failures, line.data(), line.size());
        }
    };
    save(second);
    (void)!::write(ready, "x", 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
        save(i % 2 ? second : first);
    _exit(0);
}

// Starts one saver per pair of configurations, waits until each is warm, then kills them one
// after another at random moments: the later ones go on saving while the earlier die.
void run_round(const std::vector<AppConfig>& configs, int failures, std::mt19937& rng,
               std::uniform_int_distribution<long>& delay_us) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> pids;
    for (std::size_t k = 0; k + 1 < configs.size(); k += 2) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) save_until_killed(configs[k], configs[k + 1], ready[1], failures);
        pids.push_back(pid);
    }
    for (std::size_t k = 0; k < pids.size(); ++k) {
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    for (pid_t pid : pids) {
        std::this_thread::sleep_for(microseconds(delay_us(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
}

// Kill rounds against the file: it always holds one whole configuration of `configs`, and no
// save of any saver failed. Returns how often each configuration was left.
std::vector<int> kill_rounds(const testing::TempConfigHome& home,
                             const std::vector<AppConfig>& configs, int rounds) {
    std::vector<int> seen(configs.size());
    // Kill moments spread over about two saves per saver, whatever this disk's speed.
    const long spread = static_cast<long>(configs.size()) * time_one_save(configs[0]).count();
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> delay_us(0, spread + 500);
    int failures[2];
    EXPECT_EQ(::pipe2(failures, O_NONBLOCK), 0);
    for (int round = 0; round < rounds && !::testing::Test::HasFatalFailure(); ++round) {
        run_round(configs, failures[1], rng, delay_us);
        auto read = AppConfig::from_json_text(testing::read_file(home.config_file()));
        if (!read) {
            ADD_FAILURE() << "round " << round << ": " << read.error();
            break;
        }
        const auto it = std::find(configs.begin(), configs.end(), *read);
        if (it == configs.end()) {
            ADD_FAILURE() << "round " << round << ": a configuration nobody saved";
            break;
        }
        ++seen[static_cast<std::size_t>(it - configs.begin())];
    }
    char buf[4096];
    const ssize_t n = ::read(failures[0], buf, sizeof buf);
    EXPECT_LE(n, 0) << "failed saves:\n" << std::string(buf, n > 0 ? n : 0);
    ::close(failures[0]);
    ::close(failures[1]);
    return seen;
}

std::vector<AppConfig> distinct_configs(int n) {
    std::vector<AppConfig> configs;
    for (int i = 0; i < n; ++i) {
        configs.push_back(testing::large_config(40 + i));
        configs.back().pause_hotkey = "Ctrl+Alt+F" + std::to_string(i + 1);
    }
    return configs;
}

// A process killed at any moment of a save leaves the old or the new configuration, never a
// mix, an empty file or nothing.
TEST(SaveCrash, KilledSaversLeaveAWholeConfiguration) {
    testing::TempConfigHome home(quick_base());
    const std::vector<int> seen = kill_rounds(home, distinct_configs(2), 200);
    // Both outcomes happened, so kills did land between and during saves.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    std::printf("kills left the first configuration %d times, the second %d\n", seen[0], seen[1]);
}

// Two instances saving at once: no save fails, and whichever dies at whatever moment, the file
// holds one whole configuration of the four they write.
TEST(SaveCrash, TwoSavingProcessesNeitherFailNorMix) {
    testing::TempConfigHome home(quick_base());
    const std::vector<int> seen = kill_rounds(home, distinct_configs(4), 80);
    EXPECT_GT(seen[2] + seen[3], 0);  // the later killed saver wrote last at least sometimes
    std::printf("configurations left: %d %d %d %d\n", seen[0], seen[1], seen[2], seen[3]);
}

// Threads of one process too: a background save beside one on the main thread.
TEST(SaveConcurrency, TwoThreadsSavingAtOnceAllSucceed) {
    testing::TempConfigHome home(quick_base());
    const std::vector<AppConfig> configs = distinct_configs(2);
    std::vector<std::string> errors[2];
    auto saver = [&](int k) {
        for (int i = 0; i < 80; ++i) {
            if (Status s = save_config_to_disk(configs[k]); !s) errors[k].push_back(s.error());
        }
    };
    std::thread t(saver, 1);
    saver(0);
    t.join();
    EXPECT_TRUE(errors[0].empty()) << errors[0].front();
    EXPECT_TRUE(errors[1].empty()) << errors[1].front();
    auto read = AppConfig::from_json_text(testing::read_file(home.config_file()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(*read == configs[0] || *read == configs[1]);
}

}  // namespace
}  // namespace tandrel::config
