/*
 * Checks the order of work around a pause-key toggle: the configuration reaches the disk before
 * its event goes out, the shortcuts are released only after the pausing event, and they are armed
 * again only after the resuming one. A Witness sink records, at each emitted event, the payload's
 * paused flag, the flag read back from the configuration file, and how many combinations the fake
 * service holds. The other tests press the pause key in a burst and race toggles against page
 * saves. They require the file, the running configuration and the events to agree.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "app/app_state.h"
#include "config/store.h"
#include "hotkey/host_fixture.h"
#include "hotkey/pause_saves.h"
#include "hotkey/registration.h"
#include "json/parse.h"
#include "platform/files.h"
#include "shell/headless/fake_hotkeys.h"

namespace tandrel::testing {
namespace {

// Two shortcuts on distinct combinations, so with the pause key the service holds three
// registrations while unpaused.
config::AppConfig three_keys() {
    config::AppConfig cfg;
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A"), hotkey_shortcut("b", "Ctrl+B")};
    return cfg;
}

// Reads the paused flag straight from the configuration file. Unreadable text is parsed as empty,
// and any parse failure counts as not paused.
bool file_paused() {
    auto text = platform::read_text(config::config_path());
    auto cfg = config::AppConfig::from_json_text(text ? *text : "");
    return cfg && cfg->paused;
}

// What was true on disk and in the service at the moment each event went out.
struct Seen {
    bool event_paused;
    bool file_paused;
    std::size_t armed;
};

// An event sink that snapshots the disk and the service inside emit, so each record shows what had
// already been done before that event went out.
class Witness : public shell::EventSink {
public:
    explicit Witness(shell::FakeHotkeyService& service) : service_(service) {}
    Status emit(std::string_view, std::string payload_json) override {
        auto payload = json::parse(payload_json);
        // A payload that fails to parse, or whose paused member is missing or not a boolean, is
        // recorded as not paused.
        const json::Value* paused = payload ? payload->find("paused") : nullptr;
        // Emits may come from task threads as well as the dispatcher, so the vector is guarded,
        // and seen() copies it under the same lock.
        std::lock_guard lock(mutex_);
        seen_.push_back({paused && paused->is_bool() && paused->as_bool(), file_paused(),
                         service_.registered().size()});
        return {};
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    shell::FakeHotkeyService& service_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

TEST_F(HotkeyHost, EachToggleIsSavedBeforeItsEventAndReArmedAfterIt) {
    shell::FakeHotkeyService service;
    Witness witness(service);
    shell::App app(witness, service);
    // Recursive, so a function run through the dispatcher can dispatch again on the same thread
    // without deadlocking.
    std::recursive_mutex main;  // stands for the main thread
    auto on_main = [&](const std::function<void()>& fn) {
        std::lock_guard lock(main);
        fn();
    };
    app.set_main_dispatcher(on_main);
    service.set_main_dispatcher(on_main);
    service.set_handler(
        [&](const shell::KeyCombo& c, shell::KeyState s) { hotkey::on_hotkey(app, c, s); });
    auto state = std::make_shared<app::AppState>();
    ASSERT_TRUE(state->config.with([](config::AppConfig& c) { c = three_keys(); }).ok());
    app.manage(state);
    app.manage(std::make_shared<hotkey::PauseSaves>());
    // Arms the pause key and both shortcuts: three combinations.
    ASSERT_TRUE(hotkey::register_hotkeys(app, three_keys()).ok());

    // Waiting for idle after each press keeps the second toggle from starting before the first
    // toggle's save and re-registration finish.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(service.press(combo("Ctrl+Alt+P")));
        app.runtime().wait_idle();
    }
    auto seen = witness.seen();
    ASSERT_EQ(seen.size(), 2u);
    // Pausing: saved, then told, and only then are the shortcuts released.
    EXPECT_TRUE(seen[0].event_paused);
    EXPECT_TRUE(seen[0].file_paused);
    // All three are still armed, so the release comes after the pausing event.
    EXPECT_EQ(seen[0].armed, 3u);
    // Resuming: saved, told, then armed again.
    EXPECT_FALSE(seen[1].event_paused);
    EXPECT_FALSE(seen[1].file_paused);
    // Only the pause key is armed while resuming is announced; the final count of three shows the
    // shortcuts came back afterwards.
    EXPECT_EQ(seen[1].armed, 1u);
    EXPECT_EQ(service.registered().size(), 3u);
}

TEST_F(HotkeyHost, ABurstOfTogglesEndsInTheLastStateWithEveryEventInOrder) {
    start(three_keys());
    // An odd count, so the burst ends paused. The first press pauses, so event i carries paused
    // exactly when i is even; event 40 is paused.
    constexpr int kPresses = 41;
    for (int i = 0; i < kPresses; ++i)
        ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    EXPECT_TRUE(running_config().paused);
    EXPECT_TRUE(file_config().paused);
    EXPECT_EQ(registered(), std::set<std::string>{"Alt+Control+KeyP"});
    EXPECT_EQ(armed(), registered());
    auto events = host().events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kPresses));
    for (int i = 0; i < kPresses; ++i) {
        auto cfg = config::AppConfig::from_json(events[i].payload);
        ASSERT_TRUE(cfg.ok()) << cfg.error();
        EXPECT_EQ(cfg->paused, i % 2 == 0) << "event " << i;
    }
}

// A toggle's save runs late, off the main thread; a configuration the page saved meanwhile
// must be what stays on disk.
TEST_F(HotkeyHost, ALateToggleSaveNeverUndoesAPageSave) {
    start(three_keys());
    for (int round = 0; round < 20; ++round) {
        auto saved = three_keys();
        // A per-round name makes each round's page configuration distinct from every earlier one.
        saved.shortcuts[0].name = "round " + std::to_string(round);
        saved.paused = round % 2 == 0;
        auto value = json::parse(saved.to_json(json::Layout::Compact));
        ASSERT_TRUE(value.ok()) << value.error();
        // The press runs on its own thread while save_config runs here, so the toggle's save may
        // land before or after the page's.
        auto presser = std::async(std::launch::async, [&] { press("Ctrl+Alt+P"); });
        auto answer = host().invoke("save_config", json::Object{{"newConfig", *value}});
        presser.get();
        wait_tasks();
        ASSERT_TRUE(answer.ok) << "round " << round;
        ASSERT_EQ(file_config(), running_config()) << "round " << round;
    }
}

// The toggle's work keeps a copy of the configuration; after the page replaced it, the next
// toggle saves and shows the page's configuration, not the copy.
TEST_F(HotkeyHost, AToggleAfterAPageSaveSavesAndShowsThePagesConfiguration) {
    start(three_keys());
    ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    auto saved = three_keys();
    saved.shortcuts[1].name = "renamed by the page";
    saved.paused = true;
    auto value = json::parse(saved.to_json(json::Layout::Compact));
    ASSERT_TRUE(value.ok()) << value.error();
    ASSERT_TRUE(host().invoke("save_config", json::Object{{"newConfig", *value}}).ok);
    ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    // The second press toggles the page's configuration, so only its paused flag differs from what
    // the page saved.
    saved.paused = false;
    EXPECT_EQ(file_config(), saved);
    EXPECT_EQ(running_config(), saved);
    auto events = host().events();
    ASSERT_EQ(events.size(), 2u);
    auto shown = config::AppConfig::from_json(events[1].payload);
    ASSERT_TRUE(shown.ok()) << shown.error();
    EXPECT_EQ(*shown, saved);
}

}  // namespace
}  // namespace tandrel::testing
