#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tandrel::platform {
namespace {

TEST(RunProcess, SeparatesTheStreamsAndGivesTheExitCode) {
    auto r = run_process("sh", {"-c", "printf 'to out'; printf 'to err' >&2; exit 3"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "to out");
    EXPECT_EQ(r->err, "to err");
    EXPECT_EQ(r->exit_code, 3);
}

TEST(RunProcess, PassesEveryArgumentUnchangedWithoutAShell) {
    std::vector<std::string> args = {"%s|", "a b", "$HOME", "'\"", "*", "", "x;y", "\n"};
    auto r = run_process("printf", args, kCreateNoWindow);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "a b|$HOME|'\"|*||x;y|\n|");
    EXPECT_EQ(r->exit_code, 0);
}

TEST(RunProcess, CollectsLargeOutputOnBothStreamsWithoutDeadlock) {
    // Standard error is filled first: a runner reading only standard output would hang.
    auto r = run_process(
        "sh", {"-c", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; echo done >&2"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out.size(), 2000000u);
    EXPECT_EQ(r->err.size(), 3000005u);
    EXPECT_EQ(r->err.substr(r->err.size() - 5), "done\n");
}

TEST(RunProcess, GivesTheChildAnEmptyStandardInput) {
    auto r = run_process("cat", {});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "");
    EXPECT_EQ(r->exit_code, 0);
}

TEST(RunProcess, TheChildInheritsOnlyItsThreeStandardStreams) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // deliberately without close-on-exec
    std::string probe = "test -e /proc/self/fd/" + std::to_string(fds[1]) + " && echo leaked";
    auto r = run_process("sh", {"-c", probe});
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "");
}

TEST(RunProcess, ReportsAKilledChildAsAFailure) {
    auto r = run_process("sh", {"-c", "kill -9 $$"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, 128 + 9);
}

TEST(RunProcess, AMissingProgramGivesTheOsErrorText) {
    auto r = run_process("tandrel-no-such-program", {"x"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tandrel::platform
