#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "config/store.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

// Saves b, tells the parent through `ready`, then saves a and b in turn until killed (or,
// should the parent be gone, for a while). Kills thus land in warm saves whatever fork costs.
[[noreturn]] void save_forever(const AppConfig& a, const AppConfig& b, int ready) {
    (void)save_config_to_disk(b);
    (void)!::write(ready, "x", 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        (void)save_config_to_disk(i % 2 ? b : a);
    }
    _exit(0);
}

// A process killed at any moment of a save leaves the old or the new configuration, never a
// mix, an empty file or nothing.
TEST(SaveCrash, KilledSaversLeaveAWholeConfiguration) {
    // In memory where possible: a kill tests what other processes see, which a disk's flush
    // speed does not change, and the rounds stay quick.
    const std::filesystem::path shm = "/dev/shm";
    testing::TempConfigHome home(
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path());
    AppConfig a = testing::large_config(60);
    AppConfig b = testing::large_config(61);
    b.pause_hotkey = "Ctrl+Alt+B";
    // Kill moments spread over about two saves, whatever this disk's speed.
    ASSERT_TRUE(save_config_to_disk(a));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_config_to_disk(a));
    const auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> delay_us(0, 2 * one_save.count() + 500);
    int saw_a = 0, saw_b = 0;
    for (int round = 0; round < 220; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) save_forever(a, b, ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        const std::string text = testing::read_file(home.config_file());
        auto read = AppConfig::from_json_text(text);
        ASSERT_TRUE(read) << "round " << round << ": " << read.error();
        ASSERT_TRUE(*read == a || *read == b) << "round " << round;
        (*read == a ? saw_a : saw_b)++;
    }
    // Both outcomes happened, so kills did land between and during saves.
    EXPECT_GT(saw_a, 0);
    EXPECT_GT(saw_b, 0);
    std::printf("one save: %ld us; %d kills left the first, %d the second configuration\n",
                static_cast<long>(one_save.count()), saw_a, saw_b);
}

}  // namespace
}  // namespace tandrel::config
