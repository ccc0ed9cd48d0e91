/*
 * Drives the hotkey module through the HotkeyHost fixture with a fake hotkey service. It covers
 * which shortcut a press runs, what a pause toggle saves, emits and re-arms, how failed
 * registrations and failing action sequences are printed, and how page saves interact with presses
 * and re-registration. press() reports whether the service had the combination registered.
 * wait_tasks() is called before checking anything that runs as a task.
 */
#include "hotkey/registration.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "actions/scripts.h"
#include "hotkey/host_fixture.h"
#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::testing {
namespace {

using Texts = std::set<std::string>;

// The script text expected for typing the given text, built from the same template the actions
// use.
std::string typed(const std::string& text) {
    return actions::fill_template(actions::SEND_KEYS_TEMPLATE, text);
}

// Two shortcuts share Ctrl+A, so the service refuses the second one and a press on Ctrl+A runs
// only the first.
config::AppConfig two_shortcuts() {
    config::AppConfig cfg;
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A", {type_text("first")}),
                     hotkey_shortcut("a2", "Ctrl+A", {type_text("second")}),
                     hotkey_shortcut("b", "Ctrl+B", {type_text("b")})};
    return cfg;
}

// False when the payload has no paused member or when that member is not a boolean.
bool paused_in(const json::Value& payload) {
    const json::Value* p = payload.find("paused");
    return p && p->is_bool() && p->as_bool();
}

TEST_F(HotkeyHost, APressRunsTheFirstShortcutOfItsCombinationAndAReleaseNothing) {
    start(two_shortcuts());
    // A release of a registered combination runs no script at all.
    EXPECT_TRUE(press("Ctrl+A", shell::KeyState::Released));
    wait_tasks();
    EXPECT_TRUE(ps.calls().empty());
    EXPECT_TRUE(press("Ctrl+A"));
    wait_tasks();
    EXPECT_EQ(ps.scripts(), std::vector<std::string>{typed("first")});
    EXPECT_FALSE(press("Ctrl+C"));  // never registered
}

TEST_F(HotkeyHost, PressingThePauseKeyTwiceSavesEmitsAndReArmsEachTime) {
    start(two_shortcuts());
    // The service spells combinations its own way; for example, Ctrl+Alt+P becomes
    // Alt+Control+KeyP.
    const Texts all = {"Alt+Control+KeyP", "Control+KeyA", "Control+KeyB"};
    ASSERT_EQ(registered(), all);

    ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    EXPECT_TRUE(running_config().paused);
    EXPECT_TRUE(file_config().paused);
    // Pausing leaves only the pause key registered.
    EXPECT_EQ(registered(), Texts{"Alt+Control+KeyP"});
    EXPECT_EQ(armed(), Texts{"Alt+Control+KeyP"});
    EXPECT_FALSE(press("Ctrl+B"));  // released to other programs

    ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    EXPECT_FALSE(running_config().paused);
    EXPECT_FALSE(file_config().paused);
    EXPECT_EQ(registered(), all);
    EXPECT_EQ(armed(), all);

    auto events = host().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "tandrel://config-updated");
    EXPECT_EQ(events[1].name, "tandrel://config-updated");
    EXPECT_TRUE(paused_in(events[0].payload));
    EXPECT_FALSE(paused_in(events[1].payload));
    // The payload is the whole configuration after the toggle.
    auto expected = running_config();
    auto payload = config::AppConfig::from_json(events[1].payload);
    ASSERT_TRUE(payload.ok()) << payload.error();
    EXPECT_EQ(*payload, expected);
    // ...sent in the compact layout, members in declaration order.
    EXPECT_EQ(events[1].payload_json, expected.to_json(json::Layout::Compact));
    // The second shortcut on Ctrl+A is refused at start-up and again after the second toggle.
    const std::string refused = "[tandrel] register Ctrl+A failed: hot key already registered\n";
    // One line at start-up and one after resuming. The pausing re-registration registers no
    // shortcuts, so it prints nothing.
    EXPECT_EQ(stderr_text(), refused + refused);
}

TEST_F(HotkeyHost, AFailedReRegistrationAfterAToggleIsPrinted) {
    start(config::AppConfig::defaults());
    // The refusal hits the first combination registered after the toggle, which is the pause key,
    // hence the register pause prefix in the printed error.
    host().hotkeys().refuse_next("taken");
    ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    EXPECT_EQ(stderr_text(),
              "[tandrel] reregister after pause toggle failed: register pause: taken\n");
    EXPECT_TRUE(running_config().paused);  // the toggle stands
    // The event was still emitted once, despite the failed re-registration.
    EXPECT_EQ(host().events().size(), 1u);
}

// The re-registration after a toggle parses off the main thread; what it arms, maps and prints,
// and in which order, is what a registration on the main thread does.
TEST_F(HotkeyHost, AReRegistrationAfterAToggleArmsAndReportsInListOrder) {
    config::AppConfig cfg;
    // Starting paused parses no shortcuts, so every report comes from the re-registration after
    // the toggle.
    cfg.paused = true;
    cfg.shortcuts = {
        hotkey_shortcut("bad", "Ctrl+Foo"),
        hotkey_shortcut("b", "Ctrl+2"),
        hotkey_shortcut("c", "ctrl + 2"),
        hotkey_shortcut("spaces", "  "),
        hotkey_shortcut("pause-alike", "Alt+Ctrl+P"),
        hotkey_shortcut("d", "Shift+F3"),
    };
    start(cfg);
    ASSERT_EQ(stderr_text(), "");
    ASSERT_TRUE(press("Ctrl+Alt+P"));
    wait_tasks();
    EXPECT_FALSE(running_config().paused);
    // One line per failing shortcut, in list order. ctrl + 2 duplicates Ctrl+2 and Alt+Ctrl+P
    // duplicates the pause key, so the service refuses both.
    EXPECT_EQ(stderr_text(),
              "[tandrel] parse Ctrl+Foo failed: unknown key 'Foo'\n"
              "[tandrel] register ctrl + 2 failed: hot key already registered\n"
              "[tandrel] parse    failed: no key in '  '\n"
              "[tandrel] register Alt+Ctrl+P failed: hot key already registered\n");
    const Texts expected = {"Alt+Control+KeyP", "Control+Digit2", "Shift+F3"};
    EXPECT_EQ(registered(), expected);
    EXPECT_EQ(armed(), expected);
    EXPECT_EQ(map_value("Ctrl+2"), "shortcut b");
    EXPECT_EQ(map_value("Shift+F3"), "shortcut d");
    EXPECT_EQ(map_value("Ctrl+Alt+P"), "pause");
}

TEST_F(HotkeyHost, ThreeQuickPressesRunThreeSequencesSideBySide) {
    config::AppConfig cfg;
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A", {type_text("x")})};
    start(cfg);
    ps.set("ps", "barrier", "3");  // each call waits until all three have started
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(press("Ctrl+A"));
    wait_tasks();
    // Three scripts and no error: each call waited for the other two, which only completes when
    // the sequences overlap.
    EXPECT_EQ(ps.scripts().size(), 3u);
    EXPECT_EQ(stderr_text(), "");
}

TEST_F(HotkeyHost, AShortcutWhoseIdReadsLikeThePauseMarkerStillRunsItsActions) {
    config::AppConfig cfg;
    // Only the id matches the marker text; this is a plain shortcut, so a press causes no toggle
    // and no event.
    cfg.shortcuts = {hotkey_shortcut("__PAUSE__", "Ctrl+A", {type_text("mine")})};
    start(cfg);
    ASSERT_TRUE(press("Ctrl+A"));
    wait_tasks();
    EXPECT_FALSE(running_config().paused);
    EXPECT_TRUE(host().events().empty());
    EXPECT_EQ(ps.scripts(), std::vector<std::string>{typed("mine")});
}

TEST_F(HotkeyHost, AFailingSequencePrintsItsErrorAndStops) {
    config::AppConfig cfg;
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A", {type_text("one"), type_text("two")})};
    start(cfg);
    ps.set("ps", "exit", "1");
    // The trailing \r\n of this output does not reach the printed line, which ends in a single \n.
    ps.set("ps", "err", "SendWait refused\r\n");
    ASSERT_TRUE(press("Ctrl+A"));
    wait_tasks();
    EXPECT_EQ(stderr_text(),
              "[tandrel] action sequence failed: powershell failed: SendWait refused\n");
    // The first action failed, so the second never ran.
    EXPECT_EQ(ps.scripts(), std::vector<std::string>{typed("one")});
}

TEST_F(HotkeyHost, APressUsesTheActionsAsTheyAreAtThatMoment) {
    start(two_shortcuts());
    auto cfg = two_shortcuts();
    cfg.shortcuts[0].actions = {type_text("changed")};
    auto value = json::parse(cfg.to_json(json::Layout::Compact));
    ASSERT_TRUE(value.ok()) << value.error();
    // The page replaces the first shortcut's action before the press happens.
    ASSERT_TRUE(host().invoke("save_config", json::Object{{"newConfig", *value}}).ok);
    ASSERT_TRUE(press("Ctrl+A"));
    wait_tasks();
    EXPECT_EQ(ps.scripts(), std::vector<std::string>{typed("changed")});
}

// Saves from the page and the re-registration after pause toggles race; whatever the order,
// the service's table and HOTKEY_MAP must end up describing one and the same configuration.
TEST_F(HotkeyHost, OverlappingRegistrationsLeaveTableAndMapInStep) {
    start(two_shortcuts());
    auto saved = two_shortcuts();
    saved.shortcuts.push_back(hotkey_shortcut("c", "Ctrl+C"));
    auto value = json::parse(saved.to_json(json::Layout::Compact));
    ASSERT_TRUE(value.ok()) << value.error();
    for (int round = 0; round < 20; ++round) {
        auto presser = std::async(std::launch::async, [&] { press("Ctrl+Alt+P"); });
        auto answer = host().invoke("save_config", json::Object{{"newConfig", *value}});
        presser.get();
        wait_tasks();
        // Whatever order the save and the toggle's re-registration ran in, registered() and
        // armed() must be equal every round.
        ASSERT_EQ(registered(), armed()) << "round " << round;
    }
}

}  // namespace
}  // namespace tandrel::testing
