/*
 * Drives the run_action_sequence and paste_at_cursor commands through a headless shell built from
 * the default configuration, with a fake PowerShell that records each script and can be told to
 * fail. The expected scripts come from the same templates the commands use. The tests check which
 * actions run, their order, how keys and text are escaped, and what text reaches the page on
 * success, on bad arguments, on a failing script and when the executable is missing.
 */
#include "actions/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "actions/fake_powershell.h"
#include "actions/scripts.h"
#include "app/setup.h"
#include "config/action.h"
#include "json/parse.h"
#include "json/writer.h"
#include "shell/headless/headless_shell.h"

namespace tandrel::actions {
namespace {

using shell::Answer;

// The script expected for sending `keys` through the send-keys template.
std::string typed(const std::string& keys) {
    return fill_template(SEND_KEYS_TEMPLATE, keys);
}

json::Value parse(std::string_view text) {
    auto v = json::parse(text);
    // A parse error fails the test but still returns a null Value, so the test keeps running.
    if (!v) ADD_FAILURE() << v.error();
    return v ? *v : json::Value();
}

class ActionCommands : public ::testing::Test {
protected:
    Answer run(std::string_view actions_json) {
        return host.invoke("run_action_sequence", json::Object{{"actions", parse(actions_json)}});
    }
    Answer paste(json::Value text) {
        return host.invoke("paste_at_cursor", json::Object{{"text", std::move(text)}});
    }

    testing::FakePowershell ps;
    shell::HeadlessShell host{app::make_shell_setup(config::AppConfig::defaults())};
};

TEST_F(ActionCommands, RunsEveryKindInOrderAndResolvesWithNull) {
    // The fake clipboard read yields "q s", which %CLIPBOARD% turns into q%20s when URL-encoded.
    ps.set("clip", "out", "q s");
    Answer a = run(R"([
        {"kind":"activate_app","name":"Notepad"},
        {"kind":"send_keys","combo":"Ctrl+Shift+Tab"},
        {"kind":"type_text","text":"hi+"},
        {"kind":"wait","ms":1},
        {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"},
        {"kind":"clipboard_copy"},
        {"kind":"clipboard_paste"}])");
    ASSERT_TRUE(a.ok) << json::to_string(a.value);
    EXPECT_TRUE(a.value.is_null());
    const std::vector<std::string> expected = {
        fill_template(APP_ACTIVATE_TEMPLATE, "Notepad"),
        typed("^+{TAB}"),
        typed("hi{+}"),
        fill_template(START_PROCESS_TEMPLATE, "https://x.test/?q=q%20s"),
        typed("^c"),
        typed("^v"),
    };
    EXPECT_EQ(ps.scripts(), expected);
    // Seven actions give six scripts, because wait starts no process; run_url also reads the
    // clipboard, which counts as a call but is not one of the scripts.
    EXPECT_EQ(ps.calls().size(), expected.size() + 1);  // and one clipboard read
}

TEST_F(ActionCommands, AnEmptyListResolvesAtOnceWithoutAProcess) {
    Answer a = run("[]");
    ASSERT_TRUE(a.ok);
    EXPECT_TRUE(a.value.is_null());
    EXPECT_TRUE(ps.calls().empty());
}

TEST_F(ActionCommands, StopsAtTheFirstFailureAfterTheWait) {
    auto begin = std::chrono::steady_clock::now();
    Answer a = run(R"([{"kind":"wait","ms":100},{"kind":"send_keys","combo":"Ctrl+Shift"},
                       {"kind":"type_text","text":"hello"}])");
    auto took = std::chrono::steady_clock::now() - begin;
    ASSERT_FALSE(a.ok);
    // The combo is checked only when its action runs, so the wait before it still takes its 100
    // ms.
    EXPECT_EQ(a.value, json::Value("empty key in combo"));
    EXPECT_TRUE(ps.calls().empty());  // hello is never typed
    EXPECT_GE(took, std::chrono::milliseconds(100));
}

TEST_F(ActionCommands, AFailingActionsTextReachesThePageUnchanged) {
    ps.set("ps", "fail_if", "two");
    ps.set("ps", "exit", "1");
    ps.set("ps", "err", "\r\n  Exception calling \"SendWait\": two\r\n");
    Answer a = run(R"([{"kind":"type_text","text":"one"},{"kind":"type_text","text":"two"},
                       {"kind":"type_text","text":"three"}])");
    ASSERT_FALSE(a.ok);
    // Whitespace around the stderr text is trimmed, and the third action never runs.
    EXPECT_EQ(a.value, json::Value("powershell failed: Exception calling \"SendWait\": two"));
    EXPECT_EQ(ps.scripts(), (std::vector<std::string>{typed("one"), typed("two")}));
}

TEST_F(ActionCommands, BadArgumentsAreRejectedBeforeAnythingRuns) {
    const json::Value unknown = parse(R"([{"kind":"type_text","text":"x"},{"kind":"beep"}])");
    auto cause = config::Action::list_from_json(unknown);
    // The expected message is built from the parser's own error, so the command must pass it
    // through unchanged.
    ASSERT_FALSE(cause.ok());
    Answer a = host.invoke("run_action_sequence", json::Object{{"actions", unknown}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value,
              json::Value(shell::invalid_args("actions", "run_action_sequence", cause.error())));

    Answer missing = host.invoke("run_action_sequence");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value, json::Value(shell::invalid_args(
                                 "actions", "run_action_sequence",
                                 shell::missing_key("run_action_sequence", "actions"))));

    Answer not_text = paste(json::Value::u64(5));
    EXPECT_FALSE(not_text.ok);
    EXPECT_EQ(
        not_text.value.as_string().rfind("invalid args `text` for command `paste_at_cursor`: ", 0),
        0u);
    // None of the three rejected calls reaches PowerShell.
    EXPECT_TRUE(ps.calls().empty());
}

TEST_F(ActionCommands, PasteTypesTheTextLiterallyWithoutTheClipboard) {
    Answer a = paste("don\u2019t (1+1)");
    ASSERT_TRUE(a.ok) << json::to_string(a.value);
    Answer empty = paste("");
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.value.is_null());
    // The empty paste still runs a script, which makes two calls.
    EXPECT_EQ(ps.calls().size(), 2u);
    // The curly apostrophe is doubled, and (, + and ) are each wrapped in braces.
    EXPECT_EQ(ps.scripts(),
              (std::vector<std::string>{typed("don\u2019\u2019t {(}1{+}1{)}"), typed("")}));
}

TEST_F(ActionCommands, WithoutPowershellThePageGetsTheSpawnText) {
    std::string empty = testing::make_temp_dir();
    std::string old = std::getenv("PATH");
    ::setenv("PATH", empty.c_str(), 1);
    Answer a = paste("x");
    ::setenv("PATH", old.c_str(), 1);
    testing::remove_tree(empty);
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.value,
              json::Value("powershell spawn failed: No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace tandrel::actions
