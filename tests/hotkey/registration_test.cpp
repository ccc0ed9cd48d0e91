/*
 * Checks what register_hotkeys arms at start-up and after save_config: the combinations the
 * service holds, what is armed and mapped, and the lines printed for shortcuts that fail to parse
 * or register. Inactive shortcuts are skipped silently, and a paused configuration arms just the
 * pause key. A pause key that fails leaves nothing armed; its error is returned rather than
 * printed.
 */
#include "hotkey/registration.h"

#include <gtest/gtest.h>

#include "hotkey/host_fixture.h"
#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::testing {
namespace {

using Texts = std::set<std::string>;

TEST_F(HotkeyHost, DefaultConfigurationArmsOnlyThePauseKey) {
    start(config::AppConfig::defaults());
    EXPECT_EQ(registered(), Texts{"Alt+Control+KeyP"});
    EXPECT_EQ(armed(), Texts{"Alt+Control+KeyP"});
    EXPECT_EQ(map_value("Ctrl+Alt+P"), "pause");
    EXPECT_EQ(stderr_text(), "");
}

// Paused, hotstring and empty-trigger shortcuts are skipped silently. The unparseable ones and the
// two duplicates are each reported once.
TEST_F(HotkeyHost, SkipsInactiveShortcutsSilentlyAndReportsFailingOnes) {
    config::AppConfig cfg;
    auto paused = hotkey_shortcut("paused", "Ctrl+1");
    paused.paused = true;
    auto hotstring = hotkey_shortcut("hs", "");
    hotstring.trigger.v = config::Trigger::Hotstring{"btw", "by the way"};
    cfg.shortcuts = {
        paused,
        hotstring,
        hotkey_shortcut("empty", ""),
        hotkey_shortcut("bad", "Ctrl+Foo"),
        hotkey_shortcut("spaces", "  "),
        hotkey_shortcut("b", "Ctrl+2"),
        hotkey_shortcut("c", "ctrl + 2"),
        hotkey_shortcut("pause-alike", "Alt+Ctrl+P"),
        hotkey_shortcut("d", "Shift+F3"),
    };
    start(cfg);
    EXPECT_EQ(stderr_text(),
              "[tandrel] parse Ctrl+Foo failed: unknown key 'Foo'\n"
              "[tandrel] parse    failed: no key in '  '\n"
              "[tandrel] register ctrl + 2 failed: hot key already registered\n"
              "[tandrel] register Alt+Ctrl+P failed: hot key already registered\n");
    const Texts expected = {"Alt+Control+KeyP", "Control+Digit2", "Shift+F3"};
    EXPECT_EQ(registered(), expected);
    EXPECT_EQ(armed(), expected);
    EXPECT_EQ(map_value("Ctrl+2"), "shortcut b");  // the first of two alike
    EXPECT_EQ(map_value("Ctrl+Alt+P"), "pause");
}

TEST_F(HotkeyHost, APauseKeyThatFailsLeavesNothingArmed) {
    config::AppConfig cfg;
    cfg.pause_hotkey = "Win+P";
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A")};
    start(cfg);
    // A pause key that cannot be parsed fails the whole registration, so no shortcut is armed
    // either.
    EXPECT_EQ(stderr_text(), "[tandrel] hotkey registration failed: unknown key 'Win'\n");
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(armed().empty());

    // A working registration first, then one whose pause key the service refuses.
    config::AppConfig ok;
    ok.shortcuts = cfg.shortcuts;
    config::AppConfig empty_key = ok;
    empty_key.pause_hotkey = " + ";
    auto& app = host().app();
    ASSERT_TRUE(hotkey::register_hotkeys(app, ok).ok());
    // The pause key and Ctrl+A.
    EXPECT_EQ(registered().size(), 2u);
    EXPECT_EQ(hotkey::register_hotkeys(app, empty_key).error(), "no key in ' + '");
    // The failed call still removed the working registration made just before it.
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(armed().empty());
    // The service refuses the next registration, which is the pause key's.
    host().hotkeys().refuse_next("taken by another program");
    EXPECT_EQ(hotkey::register_hotkeys(app, ok).error(),
              "register pause: taken by another program");
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(armed().empty());
}

TEST_F(HotkeyHost, APausedConfigurationArmsOnlyThePauseKey) {
    config::AppConfig cfg;
    cfg.paused = true;
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A"), hotkey_shortcut("bad", "Ctrl+Foo")};
    start(cfg);
    EXPECT_EQ(registered(), Texts{"Alt+Control+KeyP"});
    EXPECT_EQ(armed(), Texts{"Alt+Control+KeyP"});
    EXPECT_EQ(stderr_text(), "");  // shortcuts are not even parsed
}

TEST_F(HotkeyHost, SavingAConfigurationReArmsWithoutAnEvent) {
    start(config::AppConfig::defaults());
    config::AppConfig cfg;
    cfg.paused = true;
    cfg.pause_hotkey = "Ctrl+Shift+Space";
    cfg.shortcuts = {hotkey_shortcut("a", "Ctrl+A")};
    auto value = json::parse(cfg.to_json(json::Layout::Compact));
    ASSERT_TRUE(value.ok());
    auto answer = host().invoke("save_config", json::Object{{"newConfig", *value}});
    ASSERT_TRUE(answer.ok) << json::to_string(answer.value);
    // Paused, so only the new pause key is registered; saving emits no event.
    EXPECT_EQ(registered(), Texts{"Control+Shift+Space"});
    EXPECT_EQ(armed(), Texts{"Control+Shift+Space"});
    EXPECT_TRUE(host().events().empty());
}

}  // namespace
}  // namespace tandrel::testing
