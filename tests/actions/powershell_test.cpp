/*
 * Runs the PowerShell action functions against FakePowershell and checks the exact argument lists
 * they start. It covers how text is escaped for SendKeys and quoted for PowerShell, and how
 * %CLIPBOARD% in a URL is filled from one Get-Clipboard call. It also checks how exit codes,
 * standard error and a missing program become error texts. Expected scripts come from
 * fill_template with the same templates the code uses, so the tests check what goes into and
 * around the templates.
 */
#include "actions/powershell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/fake_powershell.h"
#include "actions/scripts.h"

namespace tandrel::actions {
namespace {

using Args = std::vector<std::string>;

// Action calls use these fixed options with the script as one final argument; the clipboard read
// has a shorter list without -ExecutionPolicy.
Args action_args(const std::string& script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script};
}
const Args kClipboardArgs = {"-NoProfile", "-NonInteractive", "-Command", "Get-Clipboard -Raw"};

std::string send_keys_script(const std::string& keys) {
    return fill_template(SEND_KEYS_TEMPLATE, keys);
}
std::string start_process_script(const std::string& url) {
    return fill_template(START_PROCESS_TEMPLATE, url);
}

// Each test gets its own fake folder, first on PATH for the whole test.
class PowershellTest : public ::testing::Test {
protected:
    testing::FakePowershell ps;
};

// Ctrl+Shift+Tab becomes ^+{TAB}. Apostrophes, the curly one included, are doubled for the
// single-quoted script. + and each brace are wrapped in braces for SendKeys, so {x} becomes
// {{}x{}}.
TEST_F(PowershellTest, ActionScriptsGoAsOneArgumentAfterTheFixedOnes) {
    ASSERT_TRUE(send_keys_combo("Ctrl+Shift+Tab").ok());
    ASSERT_TRUE(activate_app_script("Bob's Notes").ok());
    ASSERT_TRUE(type_text_script("don\u2019t 1+1 {x}").ok());
    const std::vector<Args> expected = {
        action_args(send_keys_script("^+{TAB}")),
        action_args(fill_template(APP_ACTIVATE_TEMPLATE, "Bob''s Notes")),
        action_args(send_keys_script("don\u2019\u2019t 1{+}1 {{}x{}}")),
    };
    EXPECT_EQ(ps.calls(), expected);
}

TEST_F(PowershellTest, ClipboardActionsAndAnEmptyComboPressKeysOnly) {
    ASSERT_TRUE(send_keys_combo("Ctrl+C").ok());
    ASSERT_TRUE(send_keys_combo("Ctrl+V").ok());
    ASSERT_TRUE(send_keys_combo("").ok());
    EXPECT_EQ(ps.scripts(),
              (std::vector<std::string>{send_keys_script("^c"), send_keys_script("^v"),
                                        send_keys_script("")}));
}

// Parsing rejects the combo, so no process is spawned.
TEST_F(PowershellTest, ModifiersOnlyFailBeforeAnyProcessStarts) {
    Status s = send_keys_combo("Ctrl+Shift");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "empty key in combo");
    EXPECT_TRUE(ps.calls().empty());
}

// clip_out and clip_exit are what the clipboard call prints and exits with; opened is the URL
// expected inside the Start-Process script.
struct ClipboardCase {
    const char* name;
    std::string clip_out;
    std::string clip_exit;
    std::string url;
    std::string opened;
};

// The cases show that one read fills both tokens and that a failed read counts as empty. Only
// trailing CR and LF are trimmed, so a leading space and an inner CR LF are encoded. The clipboard
// text is encoded, never searched for tokens.
TEST_F(PowershellTest, UrlGetsTheEncodedClipboardInEveryPlace) {
    const ClipboardCase cases[] = {
        {"twice", "a b", "0", "https://x.test/?q=%CLIPBOARD%&r=%CLIPBOARD%",
         "https://x.test/?q=a%20b&r=a%20b"},
        {"empty", "", "0", "https://x.test/%CLIPBOARD%/%CLIPBOARD%", "https://x.test//"},
        {"failing read", "ignored", "1", "https://x.test/%CLIPBOARD%/%CLIPBOARD%",
         "https://x.test//"},
        {"trailing CR LF trimmed, inner kept", " x\r\ny \r\n\n\r", "0", "u:%CLIPBOARD%",
         "u:%20x%0D%0Ay%20"},
        {"quote in the clipboard", "it's", "0", "u:%CLIPBOARD%", "u:it%27s"},
        {"token inside the clipboard is not searched", "%CLIPBOARD%", "0", "u:%CLIPBOARD%",
         "u:%25CLIPBOARD%25"},
    };
    for (const auto& c : cases) {
        // A fresh fake goes first on PATH, over the fixture's, so each case's calls start empty;
        // its destructor puts back the fixture's PATH.
        testing::FakePowershell fake;
        fake.set("clip", "out", c.clip_out);
        fake.set("clip", "exit", c.clip_exit);
        fake.set("clip", "err", "no clipboard");
        Status s = open_url_script(c.url);
        ASSERT_TRUE(s.ok()) << c.name << ": " << s.error();
        EXPECT_EQ(fake.calls(),
                  (std::vector<Args>{kClipboardArgs, action_args(start_process_script(c.opened))}))
            << c.name;
    }
}

// The lower-case token is not replaced, so no clipboard call happens, while the quotes in the URL
// are still doubled.
TEST_F(PowershellTest, UrlWithoutTheExactTokenSkipsTheClipboard) {
    ps.set("clip", "out", "never");
    ASSERT_TRUE(open_url_script("https://x.test/?q=%clipboard%&a='b'").ok());
    EXPECT_EQ(ps.calls(), (std::vector<Args>{action_args(
                              start_process_script("https://x.test/?q=%clipboard%&a=''b''"))}));
}

// The invalid byte decodes to U+FFFD, and leading spaces and the inner newline stay.
TEST_F(PowershellTest, ReadClipboardDecodesAndTrimsOnlyTrailingLineEnds) {
    ps.set("clip", "out", "  two\nlines \xFF\r\n");
    auto r = read_clipboard();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "  two\nlines \uFFFD");
    EXPECT_EQ(ps.calls(), std::vector<Args>{kClipboardArgs});
}

// Standard error is trimmed at both ends and decoded with replacement, while standard output is
// ignored; each round overwrites the same reply files.
TEST_F(PowershellTest, NonZeroExitGivesTheTrimmedStandardError) {
    const std::pair<std::string, std::string> cases[] = {
        {"  The term 'x' is not recognized.\r\n",
         "powershell failed: The term 'x' is not recognized."},
        {"", "powershell failed: "},
        {"bad \xE2\x80 byte\n", "powershell failed: bad \uFFFD byte"},
    };
    for (const auto& [err, text] : cases) {
        ps.set("ps", "exit", "1");
        ps.set("ps", "out", "ignored output");
        ps.set("ps", "err", err);
        Status s = run_powershell("anything");
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), text);
    }
    // A failing clipboard read is reported with its own Get-Clipboard prefix and trimmed error
    // text.
    ps.set("clip", "exit", "2");
    ps.set("clip", "err", " denied \n");
    EXPECT_EQ(read_clipboard().error(), "Get-Clipboard failed: denied");
}

TEST_F(PowershellTest, StandardErrorOfASuccessfulRunIsIgnored) {
    ps.set("ps", "err", "warning only");
    EXPECT_TRUE(run_powershell("x").ok());
}

// PATH points at an empty folder, so no powershell can be found. open_url reports the action's
// spawn failure because the failed read counts as empty.
TEST(PowershellMissing, EveryOperationGivesTheSpawnText) {
    std::string empty = testing::make_temp_dir();
    std::string old = std::getenv("PATH");
    ::setenv("PATH", empty.c_str(), 1);
    const std::string spawn = "powershell spawn failed: No such file or directory (os error 2)";
    EXPECT_EQ(run_powershell("x").error(), spawn);
    EXPECT_EQ(type_text_script("x").error(), spawn);
    EXPECT_EQ(activate_app_script("x").error(), spawn);
    EXPECT_EQ(open_url_script("u:%CLIPBOARD%").error(),
              spawn);  // the read's own failure is dropped
    EXPECT_EQ(read_clipboard().error(),
              "Get-Clipboard spawn failed: No such file or directory (os error 2)");
    ::setenv("PATH", old.c_str(), 1);
    testing::remove_tree(empty);
}

}  // namespace
}  // namespace tandrel::actions
