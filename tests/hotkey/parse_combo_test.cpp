/*
 * Tests parse_combo on tables of texts: accepted spellings with the modifier mask and key they
 * must yield, rejected ones with their exact error, and Unicode trimming and case mapping. Each
 * table row is checked on its own and names its text on failure. The equality test also requires
 * equal hashes and one canonical to_string form for different spellings of the same combination.
 */
#include "hotkey/parse_combo.h"

#include <gtest/gtest.h>

#include <string>

namespace tandrel::hotkey {
namespace {

using shell::Code;
using shell::KeyCombo;
// One-letter masks so that rows read as C | A; they combine bitwise like the modifiers of a
// KeyCombo.
constexpr std::uint8_t A = shell::kAlt, C = shell::kControl, S = shell::kShift, W = shell::kSuper;

// One accepted text with the modifiers and the key it must produce.
struct Accepted {
    std::string text;
    std::uint8_t modifiers;
    Code key;
};

TEST(ParseCombo, AcceptsTheNotationWithItsSynonyms) {
    // The rows set out the rules: modifier names have synonyms, repeated modifiers collapse, the
    // last non-modifier key wins, empty or blank parts between plus signs are skipped, and case
    // and surrounding spaces are ignored.
    const Accepted cases[] = {
        {"Ctrl+Alt+P", C | A, Code::KeyP},
        {"alt + control + p", C | A, Code::KeyP},
        {"Option+Control+P", C | A, Code::KeyP},
        {" ctrl + shift + f12 ", C | S, Code::F12},
        {"Cmd+K", W, Code::KeyK},
        {"Command+K", W, Code::KeyK},
        {"Meta+K", W, Code::KeyK},
        {"Super+K", W, Code::KeyK},
        {"opt+shift+ctrl+super+z", A | C | S | W, Code::KeyZ},
        {"A", 0, Code::KeyA},
        {"a", 0, Code::KeyA},
        {"9", 0, Code::Digit9},
        {"Ctrl+A+B", C, Code::KeyB},  // the last key wins
        {"Ctrl+Shift+Ctrl+1", C | S, Code::Digit1},
        {"Ctrl+Delete", C, Code::Backspace},  // Delete names Backspace
        {"Ctrl+Backspace", C, Code::Backspace},
        {"ctrl+return", C, Code::Enter},
        {"Ctrl+Enter", C, Code::Enter},
        {"Ctrl+ +A", C, Code::KeyA},  // a part of spaces is skipped
        {"+Ctrl++A+", C, Code::KeyA},
        {"-", 0, Code::Minus},
        {"minus", 0, Code::Minus},
        {"=", 0, Code::Equal},
        {"Equal", 0, Code::Equal},
        {"\\", 0, Code::Backslash},
        {"backslash", 0, Code::Backslash},
        {"`", 0, Code::Backquote},
        {"Backtick", 0, Code::Backquote},
        {"BACKQUOTE", 0, Code::Backquote},
        {"F1", 0, Code::F1},
        {"f20", 0, Code::F20},
        {"Up", 0, Code::ArrowUp},
        {"down", 0, Code::ArrowDown},
        {"LEFT", 0, Code::ArrowLeft},
        {"Right", 0, Code::ArrowRight},
        {"Home", 0, Code::Home},
        {"End", 0, Code::End},
        {"PageUp", 0, Code::PageUp},
        {"pagedown", 0, Code::PageDown},
        {"Tab", 0, Code::Tab},
        {"Esc", 0, Code::Escape},
        {"Escape", 0, Code::Escape},
        {"Space", 0, Code::Space},
    };
    for (const auto& c : cases) {
        auto r = parse_combo(c.text);
        // ASSERT stops at the first rejected row and prints its text with the parser's error.
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        // Compared as a whole KeyCombo, so a wrong mask and a wrong key both fail the row.
        EXPECT_EQ(*r, (KeyCombo{c.modifiers, c.key})) << c.text << " gave " << r->to_string();
    }
}

TEST(ParseCombo, SpellingsOfOneHotKeyAreEqualAndHashAlike) {
    auto a = parse_combo("Ctrl+Alt+P"), b = parse_combo("alt + control + p");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(shell::KeyComboHash{}(*a), shell::KeyComboHash{}(*b));
    // to_string names modifiers in a fixed order and keys by their Code name, whatever the input
    // spelling.
    EXPECT_EQ(a->to_string(), "Alt+Control+KeyP");
    EXPECT_NE(*a, *parse_combo("Ctrl+P"));
}

TEST(ParseCombo, RejectsWithTheFirstUnknownPartOrTheWholeText) {
    // The error quotes the first unknown part, trimmed but in its written case; when there is no
    // key part at all, the whole untrimmed text is quoted instead.
    const std::pair<std::string, std::string> cases[] = {
        {"Win+E", "unknown key 'Win'"},
        {"Ctrl+F21", "unknown key 'F21'"},
        {"Ctrl+F0", "unknown key 'F0'"},
        {"Ctrl+F01", "unknown key 'F01'"},
        {"Ctrl+foo+bar", "unknown key 'foo'"},
        {"Ctrl+foo+", "unknown key 'foo'"},
        {"Ctrl+.", "unknown key '.'"},
        {"Ctrl+/", "unknown key '/'"},
        {"Ctrl+[", "unknown key '['"},
        {"Insert", "unknown key 'Insert'"},
        {"FwdDelete", "unknown key 'FwdDelete'"},
        {"Ctrl+ Foo ", "unknown key 'Foo'"},  // trimmed, case kept
        {"Ctrl+A+foo", "unknown key 'foo'"},  // an earlier key does not save it
        {"Ctrl+", "no key in 'Ctrl+'"},
        {"Ctrl++", "no key in 'Ctrl++'"},
        {"", "no key in ''"},
        {"   ", "no key in '   '"},
        {" + + ", "no key in ' + + '"},
        {" Ctrl+Shift ", "no key in ' Ctrl+Shift '"},
    };
    // Every row must fail and give exactly its message.
    for (const auto& [text, error] : cases) {
        auto r = parse_combo(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), error) << text;
    }
}

TEST(ParseCombo, TrimsEveryUnicodeWhiteSpace) {
    // NBSP, ideographic space, line separator, tab, NEL around the parts.
    auto r = parse_combo("\u00A0Ctrl\u3000+\u2028\tK\u0085");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (KeyCombo{C, Code::KeyK}));
    // Zero-width space is not white space: the part stays and is unknown.
    auto z = parse_combo("Ctrl+\u200BK");
    ASSERT_FALSE(z.ok());
    EXPECT_EQ(z.error(), "unknown key '\u200BK'");
}

TEST(ParseCombo, FullCaseMappingMatchesOnlyWhenTheResultIsAscii) {
    // These rows pass only because full upper-casing turns each non-ASCII letter into ASCII, which
    // then matches a known name.
    const Accepted cases[] = {
        {"Ctrl+\u0131", C, Code::KeyI},  // dotless i upper-cases to I
        {"\u017F", 0, Code::KeyS},       // long s upper-cases to S
        {"e\u017Fc", 0, Code::Escape},   // "eſc" -> "ESC"
        {"backſlaſh", 0, Code::Backslash},
    };
    for (const auto& c : cases) {
        auto r = parse_combo(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, (KeyCombo{c.modifiers, c.key})) << c.text;
    }
    // "ß" upper-cases to "SS" (two characters, no key); "İ" to itself; errors show the part as
    // written.
    EXPECT_EQ(parse_combo("Ctrl+ß").error(), "unknown key 'ß'");
    EXPECT_EQ(parse_combo("Ctrl+\u0130").error(), "unknown key '\u0130'");
    // "ſhift" lower-cases to itself, so it is no modifier, and "SHIFT" is no key.
    EXPECT_EQ(parse_combo("ſhift+A").error(), "unknown key 'ſhift'");
    // A lone 0xFF byte is not valid UTF-8, yet it is still quoted unchanged in the error.
    EXPECT_EQ(parse_combo("Ctrl+\xFF").error(), "unknown key '\xFF'");  // bytes kept as given
}

}  // namespace
}  // namespace tandrel::hotkey
