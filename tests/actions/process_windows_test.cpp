// run_process on Windows, against the stand-in powershell.exe (which records its arguments as the
// Windows command-line rules give them back) and the system's cmd.exe.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "actions/fake_powershell.h"
#include "platform/process.h"

namespace tandrel::platform {
namespace {

TEST(RunProcessWindows, EveryByteOfEveryArgumentReachesTheProgram) {
    testing::FakePowershell ps;
    const std::vector<std::string> args = {
        "-NoProfile",
        "",
        " ",
        "\"",
        "\\",
        "\\\"",
        "trailing\\",
        "trailing space\\\\",
        "\"quoted\" and \\\"escaped\\\"",
        "a\tb\nc",
        "\n$ErrorActionPreference = 'Stop'\n[System.Windows.Forms.SendKeys]::SendWait('{%}\"')",
        "gr\u00FC\u00DFe \u03B1\u03C3 \U0001F600 \u201Cquotes\u201D \u2019",
        "\\\\server\\share\\",
    };
    auto r = run_process("powershell", args, kCreateNoWindow);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, 0);
    ASSERT_EQ(ps.calls().size(), 1u);
    EXPECT_EQ(ps.calls()[0], args);
}

TEST(RunProcessWindows, KeepsAHeadOfStandardErrorAndAllOfStandardOutput) {
    testing::FakePowershell ps;
    ps.set("ps", "out", std::string(3 << 20, 'o'));
    ps.set("ps", "err", std::string(1 << 20, 'e'));
    ps.set("ps", "exit", "3");
    auto r = run_process("powershell", {"x"}, kCreateNoWindow);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, 3);
    EXPECT_EQ(r->out.size(), 3u << 20);
    EXPECT_EQ(r->err, std::string(kStreamHeadBytes, 'e') + "\xE2\x80\xA6");
}

TEST(RunProcessWindows, GivesTheChildAnEmptyStandardInput) {
    auto r = run_process("cmd", {"/c", "more"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, 0);
    EXPECT_EQ(r->out, "");
}

TEST(RunProcessWindows, AChildThatExitedIsDoneWhileAGrandchildHoldsItsPipes) {
    const auto start = std::chrono::steady_clock::now();
    // The grandchild pings for seven seconds with the child's output handles; waiting for it
    // would take at least that. (Kept short: under Wine it also holds the test runner's output.)
    auto r = run_process("cmd", {"/c", "echo before& start /b ping -n 8 127.0.0.1& exit 7"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, 7);
    EXPECT_EQ(r->out.substr(0, 6), "before");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(RunProcessWindows, AMissingProgramOrANulByteStartsNothing) {
    auto r = run_process("tandrel-no-such-program", {"x"});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("(os error 2)"), std::string::npos) << r.error();
    testing::FakePowershell ps;
    r = run_process("powershell", {std::string("a\0b", 3)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "nul byte found in provided data");
    EXPECT_TRUE(ps.calls().empty());
}

}  // namespace
}  // namespace tandrel::platform
