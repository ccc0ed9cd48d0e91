#include "actions/sendkeys.h"

#include <gtest/gtest.h>

#include <string>

#include "actions/lowercase.h"
#include "hotkey/parse_combo.h"

namespace tandrel::actions {
namespace {

TEST(ComboToSendKeys, TranslatesNamesModifiersAndLiteralKeys) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ctrl+Shift+Tab", "^+{TAB}"},
        {"Ctrl+C", "^c"},
        {"Alt+F4", "%{F4}"},
        {"Win+E", "#e"},
        {"Cmd+E", "#e"},
        {"command+e", "#e"},
        {"Meta+E", "#e"},
        {"opt+option+x", "%%x"},
        {"control+a", "^a"},
        {"Ctrl+%", "^{%}"},
        {"Ctrl+F13", "^f13"},
        {"Ctrl+Ctrl+A", "^^a"},
        {"Shift+Ctrl+a", "+^a"},  // prefixes in the order met
        {"F1", "{F1}"},
        {"f12", "{F12}"},
        {"up", "{UP}"},
        {"Down", "{DOWN}"},
        {"LEFT", "{LEFT}"},
        {"Right", "{RIGHT}"},
        {"Home", "{HOME}"},
        {"End", "{END}"},
        {"PageUp", "{PGUP}"},
        {"PageDown", "{PGDN}"},
        {"Esc", "{ESC}"},
        {"Escape", "{ESC}"},
        {"Enter", "{ENTER}"},
        {"Return", "{ENTER}"},
        {"Space", " "},
        {"Backspace", "{BS}"},
        {"Delete", "{BS}"},
        {"FwdDelete", "{DEL}"},
        {"ForwardDelete", "{DEL}"},
        {" Ctrl + Q ", "^q"},
        {"Ctrl+Hello", "^hello"},  // an unlisted name is typed, lower-cased
        {"Ctrl+{", "^{{}"},
        {"~", "{~}"},
        {"Ctrl+Ä", "^ä"},
    };
    for (const auto& [combo, keys] : cases) {
        auto r = combo_to_sendkeys(combo);
        ASSERT_TRUE(r.ok()) << combo << ": " << r.error();
        EXPECT_EQ(*r, keys) << combo;
    }
}

TEST(ComboToSendKeys, ModifiersOnlyIsAnError) {
    for (const char* combo : {"Ctrl+Shift", "Ctrl", "win", " Alt + Cmd "}) {
        auto r = combo_to_sendkeys(combo);
        ASSERT_FALSE(r.ok()) << combo;
        EXPECT_EQ(r.error(), "empty key in combo");
    }
}

// Each row: the same text read by both routines, which differ on purpose.
struct Difference {
    std::string combo;
    std::string parser;    // the KeyCombo as text, or the parser's error
    std::string sendkeys;  // the SendKeys text, or its error
};

std::string parsed(const std::string& combo) {
    auto r = hotkey::parse_combo(combo);
    return r ? r->to_string() : r.error();
}

std::string translated(const std::string& combo) {
    auto r = combo_to_sendkeys(combo);
    return r ? *r : r.error();
}

TEST(ComboToSendKeys, DiffersFromTheHotKeyParserAsDocumented) {
    const Difference cases[] = {
        {"Ctrl+A+", "Control+KeyA", "^"},    // empty part is a key here
        {"Ctrl+ +A", "Control+KeyA", "^a"},  // a later key replaces the empty one
        {"Ctrl+ ", "no key in 'Ctrl+ '", "^"},
        {"Win+E", "unknown key 'Win'", "#e"},
        {"Ctrl+Super", "no key in 'Ctrl+Super'", "^super"},  // "super" is just a key name here
        {"Super+K", "Super+KeyK", "k"},
        {"Ctrl+F13", "Control+F13", "^f13"},
        {"F20", "F20", "f20"},
        {"FwdDelete", "unknown key 'FwdDelete'", "{DEL}"},
        {"ForwardDelete", "unknown key 'ForwardDelete'", "{DEL}"},
        {"Ctrl+.", "unknown key '.'", "^."},
        {"Ctrl+(", "unknown key '('", "^{(}"},
        {"Ctrl+Insert", "unknown key 'Insert'", "^insert"},
        {"Ctrl+Ctrl+A", "Control+KeyA", "^^a"},
        {"Ctrl+Shift", "no key in 'Ctrl+Shift'", "empty key in combo"},
        {"", "no key in ''", ""},  // the empty text is no error here
        {"Ctrl+SHIFT+Q", "Control+Shift+KeyQ", "^+q"},
        {"Ctrl+Q", "Control+KeyQ", "^q"},  // the key always goes lower-cased
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.combo), c.parser) << c.combo;
        EXPECT_EQ(translated(c.combo), c.sendkeys) << c.combo;
    }
}

TEST(ComboToSendKeys, LowerCasesTheKeyWithFullUnicodeRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"\u0130", "i\u0307"},  // İ -> i + combining dot above
        {"\u212A", "k"},        // Kelvin sign
        {"\u0391\u0392\u0393", "\u03B1\u03B2\u03B3"},
        {"\u039F\u0394\u03A3", "\u03BF\u03B4\u03C2"},  // word-final sigma
        {"\u03A3A", "\u03C3a"},                        // sigma not at a word end
        {"\u0410\u0411", "\u0430\u0431"},              // Cyrillic
        {"\U00010400", "\U00010428"},                  // Deseret, four-byte UTF-8
        {"\u00C4", "\u00E4"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(unicode_lowercase(in), out) << in;
        EXPECT_EQ(translated(in), out) << in;
    }
    EXPECT_EQ(unicode_lowercase("A\xFF"
                                "B"),
              "a\xFF"
              "b");  // invalid bytes pass through
}

TEST(EscapeSendKeys, BracesTheTenSpecialCharactersOnly) {
    EXPECT_EQ(escape_sendkeys("%()+[]^{}~"), "{%}{(}{)}{+}{[}{]}{^}{{}{}}{~}");
    EXPECT_EQ(escape_sendkeys("a+b=c"), "a{+}b=c");
    EXPECT_EQ(escape_sendkeys("line\r\nnext\t\"'$@#!"), "line\r\nnext\t\"'$@#!");
    EXPECT_EQ(escape_sendkeys("grüße 😀"), "grüße 😀");
    EXPECT_EQ(escape_sendkeys(""), "");
}

}  // namespace
}  // namespace tandrel::actions
