/*
 * Tests parse_page_hotkey and page_hotkey_event. parse_page_hotkey reads a "+"-separated text of
 * modifiers and exactly one key into a combo, case-insensitively, with spaces around parts allowed
 * and aliases such as CmdOrCtrl for control and Option for alt. page_hotkey_event turns a press
 * back into the text the page registered, together with the key state.
 */
#include "shell/page_hotkey.h"

#include <gtest/gtest.h>

#include "json/writer.h"

namespace tandrel::shell {
namespace {

// One accepted text with the modifier bits and key code it must produce.
struct Good {
    const char* text;
    std::uint8_t modifiers;
    Code key;
};

TEST(PageHotkey, ReadsModifiersInAnyOrderAndCaseWithOneKey) {
    const Good cases[] = {
        {"Ctrl+Shift+K", kControl | kShift, Code::KeyK},
        {"shift + ctrl + k", kControl | kShift, Code::KeyK},
        {"CommandOrControl+Alt+F5", kControl | kAlt, Code::F5},
        {"CmdOrCtrl+5", kControl, Code::Digit5},
        {"Super+Space", kSuper, Code::Space},
        {"Meta+Option+Up", kSuper | kAlt, Code::ArrowUp},
        {"Ctrl+KeyQ", kControl, Code::KeyQ},
        {"Alt+Digit0", kAlt, Code::Digit0},
        {"Ctrl+PageDown", kControl, Code::PageDown},
        {"Ctrl+-", kControl, Code::Minus},
        {"Ctrl+/", kControl, Code::Slash},
        {"Ctrl+Esc", kControl, Code::Escape},
        {"F24", 0, Code::F24},
        {"Ctrl+Ctrl+A", kControl, Code::KeyA},
    };
    // For example, "Meta+Option+Up" must give kSuper|kAlt with ArrowUp, and a repeated modifier as
    // in "Ctrl+Ctrl+A" is accepted and sets its bit once.
    for (const auto& c : cases) {
        auto combo = parse_page_hotkey(c.text);
        ASSERT_TRUE(combo) << c.text << ": " << combo.error();
        EXPECT_EQ(combo->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(combo->key, c.key) << c.text;
    }
}

TEST(PageHotkey, RefusesWhatIsNotOneKeyWithClearTexts) {
    // Refusals quote the input as given, but an unknown part appears lowercased, as 'foo' from
    // "Ctrl+Foo". Blank or spaces-only input gives just "empty hot key".
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty hot key"},
        {"   ", "empty hot key"},
        {"Ctrl+Shift", "no key in hot key 'Ctrl+Shift'"},
        {"Ctrl+A+B", "more than one key in hot key 'Ctrl+A+B'"},
        {"Ctrl+Foo", "unknown part 'foo' in hot key 'Ctrl+Foo'"},
        {"Ctrl+", "empty part in hot key 'Ctrl+'"},
        {"+A", "empty part in hot key '+A'"},
        {"Ctrl++A", "empty part in hot key 'Ctrl++A'"},
        {"Hyper+A", "unknown part 'hyper' in hot key 'Hyper+A'"},
    };
    for (const auto& [text, error] : cases) {
        auto combo = parse_page_hotkey(text);
        ASSERT_FALSE(combo) << text;
        EXPECT_EQ(combo.error(), error) << text;
    }
}

TEST(PageHotkey, SpellingsOfTheSameKeyGiveEqualCombos) {
    auto a = parse_page_hotkey("Control+Alt+P");
    // Case and modifier order do not matter, and "keyp" names the same key as "P".
    auto b = parse_page_hotkey("alt+CTRL+keyp");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
}

TEST(PageHotkey, APressReachesThePageAsTheTextItRegisteredAndTheState) {
    // The shortcut goes back exactly as registered, with its quotes escaped by the JSON writer,
    // not re-spelled from a parsed combo.
    EXPECT_EQ(json::to_string(page_hotkey_event("CmdOrCtrl+\"Q\"", KeyState::Pressed)),
              R"({"shortcut":"CmdOrCtrl+\"Q\"","state":"Pressed"})");
    EXPECT_EQ(json::to_string(page_hotkey_event("Alt+F5", KeyState::Released)),
              R"({"shortcut":"Alt+F5","state":"Released"})");
}

}  // namespace
}  // namespace tandrel::shell
