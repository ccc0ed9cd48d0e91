/*
 * Races a main-thread register_hotkeys against pause_toggle_task on a service that sleeps in every
 * call, so registrations that are not kept apart would interleave. Each of ten rounds requires the
 * service's table to equal the keys of HOTKEY_MAP. The table must also be one whole configuration:
 * the pause key alone, or the pause key with four shortcuts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "hotkey/host_fixture.h"
#include "hotkey/hotkey_map.h"
#include "hotkey/press.h"
#include "hotkey/registration.h"
#include "shell/headless/event_recorder.h"

namespace tandrel::testing {
namespace {

// A service whose every call takes a while, so two registrations that are not kept apart
// interleave step by step.
class SlowService : public shell::GlobalHotkeyService {
public:
    // Sleeps before taking the lock, so calls from two threads overlap. A combination already in
    // the table is refused with taken.
    Status register_combo(const shell::KeyCombo& c) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex_);
        if (std::find(table_.begin(), table_.end(), c) != table_.end()) return err("taken");
        table_.push_back(c);
        return {};
    }
    Status unregister_all() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex_);
        table_.clear();
        return {};
    }
    std::set<std::string> table() const {
        std::lock_guard lock(mutex_);
        std::set<std::string> out;
        for (const auto& c : table_)
            out.insert(c.to_string());
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<shell::KeyCombo> table_;
};

// Keys of HOTKEY_MAP in the service's spelling, or an empty set if the map cannot be read.
std::set<std::string> map_keys() {
    auto keys = hotkey::HOTKEY_MAP.with([](hotkey::HotkeyMap& m) {
        std::set<std::string> out;
        for (const auto& [k, v] : m)
            out.insert(k.to_string());
        return out;
    });
    return keys ? *keys : std::set<std::string>{};
}

TEST(RegistrationOrder, AToggleReRegistrationWaitsForTheMainThreadsRegistration) {
    shell::EventRecorder events;
    SlowService service;
    shell::App app(events, service);
    std::recursive_mutex main;  // stands for the main thread
    app.set_main_dispatcher([&](const std::function<void()>& fn) {
        std::lock_guard lock(main);
        fn();
    });

    config::AppConfig saved;
    for (const char* k : {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4"})
        saved.shortcuts.push_back(hotkey_shortcut(k, k));
    config::AppConfig toggled = saved;
    toggled.paused = true;

    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 10; ++round) {
        std::thread save([&] {
            std::lock_guard lock(main);  // a save_config runs on the main thread
            (void)hotkey::register_hotkeys(app, saved);
        });
        // The toggled copy is paused, so this task registers only the pause key, giving a table of
        // 1 against the save's 5.
        std::thread task([&] { hotkey::pause_toggle_task(app, toggled); });
        save.join();
        task.join();
        auto table = service.table();
        ASSERT_EQ(table, map_keys()) << "round " << round;
        ASSERT_TRUE(table.size() == 1 || table.size() == 5) << "round " << round;
    }
    // No registration was refused, so neither registration ever found a combination the other left
    // behind.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tandrel::testing
