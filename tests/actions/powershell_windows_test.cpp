// The PowerShell layer on Windows: scripts reach the stand-in powershell.exe byte for byte through
// the command line, and its exit code, output and error come back as on every system.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/fake_powershell.h"
#include "actions/powershell.h"
#include "actions/scripts.h"

namespace tandrel::actions {
namespace {

using Args = std::vector<std::string>;

Args action_args(const std::string& script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script};
}

TEST(PowershellWindows, ScriptsArriveWholeWithTheirQuotesAndBackslashes) {
    testing::FakePowershell ps;
    ASSERT_TRUE(type_text_script("say \"hi\" \\\" C:\\dir\\ don\u2019t \u00E9\\").ok());
    ASSERT_TRUE(open_url_script("https://example.com/a b?q=\"x\"\\").ok());
    ASSERT_TRUE(run_powershell("").ok());
    const std::vector<Args> expected = {
        action_args(fill_template(SEND_KEYS_TEMPLATE,
                                  "say \"hi\" \\\" C:\\dir\\ don\u2019\u2019t \u00E9\\")),
        action_args(fill_template(START_PROCESS_TEMPLATE, "https://example.com/a b?q=\"x\"\\")),
        action_args(""),
    };
    EXPECT_EQ(ps.calls(), expected);
}

TEST(PowershellWindows, FailuresAndTheClipboardReadAsEverywhere) {
    testing::FakePowershell ps;
    ps.set("ps", "exit", "1");
    ps.set("ps", "err", "  refused\r\n");
    EXPECT_EQ(run_powershell("x").error(), "powershell failed: refused");
    ps.set("clip", "out", " text\r\n\r\n");
    auto clip = read_clipboard();
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(*clip, " text");
}

TEST(PowershellWindows, NoPowershellOnThePathGivesTheSpawnText) {
    const std::string empty = testing::make_temp_dir();
    std::wstring old(32768, L'\0');
    old.resize(::GetEnvironmentVariableW(L"PATH", old.data(), 32768));
    ::SetEnvironmentVariableW(L"PATH", std::wstring(empty.begin(), empty.end()).c_str());
    const auto failure = run_powershell("x");
    const auto clip = read_clipboard();
    ::SetEnvironmentVariableW(L"PATH", old.c_str());
    testing::remove_tree(empty);
    ASSERT_FALSE(failure.ok());
    EXPECT_EQ(failure.error().rfind("powershell spawn failed: ", 0), 0u) << failure.error();
    EXPECT_NE(failure.error().find("(os error 2)"), std::string::npos) << failure.error();
    ASSERT_FALSE(clip.ok());
    EXPECT_EQ(clip.error().rfind("Get-Clipboard spawn failed: ", 0), 0u) << clip.error();
}

}  // namespace
}  // namespace tandrel::actions
