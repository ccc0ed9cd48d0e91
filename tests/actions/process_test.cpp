#include "platform/process.h"
#include "platform/linux/child_environment.h"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <utility>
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

TEST(RunProcess, ChildrenGetTheUsersEnvironmentWithoutTheHostOnlyVariables) {
    ASSERT_EQ(setenv("TANDREL_TEST_USER_VAR", "kept", 1), 0);
    set_host_only_variable("TANDREL_TEST_HOST_VAR", "host");
    ASSERT_STREQ(getenv("TANDREL_TEST_HOST_VAR"), "host");
    auto r = run_process("sh", {"-c",
                                "printf '%s|%s' \"$TANDREL_TEST_USER_VAR\" "
                                "\"${TANDREL_TEST_HOST_VAR-unset}\""});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "kept|unset");
}

TEST(RunProcess, CollectsLargeOutputOnBothStreamsWithoutDeadlock) {
    // Standard error is filled first: a runner reading only standard output would hang.
    auto r = run_process(
        "sh", {"-c", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; echo done >&2"}, 0,
        {.out = kWholeStream, .err = kWholeStream});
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

TEST(RunProcess, KeepsAHeadOfAHugeStandardErrorButReadsItToTheEnd) {
    // 8 MiB on standard error, then a line on standard output: the child must not block.
    auto r = run_process("sh", {"-c", "head -c 8388608 /dev/zero | tr '\\0' e >&2; echo out"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, 0);
    EXPECT_EQ(r->out, "out\n");
    EXPECT_EQ(r->err, std::string(kStreamHeadBytes, 'e') + "\xE2\x80\xA6");
}

TEST(RunProcess, KeepsEachStreamUpToItsOwnLimit) {
    const std::vector<std::string> args = {"-c", "printf 0123456789; printf abcdef >&2"};
    auto r = run_process("sh", args, 0, {.out = 4, .err = 0});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "0123\xE2\x80\xA6");
    EXPECT_EQ(r->err, "");
    r = run_process("sh", args, 0, {.out = kWholeStream, .err = 6});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->out, "0123456789");
    EXPECT_EQ(r->err, "abcdef");
}

// Runs `script` under sh, which reports its own pid and its background job's pid on standard
// error; gives up after 30 s rather than hanging the suite.
struct Detached {
    Result<ProcessOutput> run = err("not run");
    pid_t shell = 0, job = 0;
};

Detached run_leaving_a_job(const std::string& script) {
    auto pending = std::async(std::launch::async, [&] {
        return run_process("sh", {"-c", script + " echo $$ $! >&2; exit 7"});
    });
    Detached d;
    if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting for a child that has exited";
        std::abort();  // the pending call cannot be abandoned safely
    }
    d.run = pending.get();
    if (d.run) std::istringstream(d.run->err) >> d.shell >> d.job;
    return d;
}

TEST(RunProcess, AChildThatExitedIsDoneWhileAGrandchildHoldsItsPipes) {
    Detached d = run_leaving_a_job("echo before; sleep 600 &");
    ASSERT_TRUE(d.run.ok()) << d.run.error();
    EXPECT_EQ(d.run->exit_code, 7);
    EXPECT_EQ(d.run->out, "before\n");
    ASSERT_GT(d.shell, 0);
    // Reaped at once: not even a zombie is left.
    EXPECT_EQ(::kill(d.shell, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    ASSERT_GT(d.job, 0);
    EXPECT_EQ(::kill(d.job, 0), 0);  // the grandchild itself is left alone
    ::kill(d.job, SIGKILL);
}

TEST(RunProcess, AGrandchildThatWritesWithoutEndDoesNotKeepTheCallGoing) {
    Detached d = run_leaving_a_job("yes &");
    ASSERT_TRUE(d.run.ok()) << d.run.error();
    EXPECT_EQ(d.run->exit_code, 7);
    EXPECT_EQ(d.run->out.find_first_not_of("y\n"), std::string::npos);
    if (d.job > 0) ::kill(d.job, SIGKILL);
}

TEST(RunProcess, ANulByteStartsNothing) {
    using namespace std::string_literals;
    auto r = run_process("sh", {"-c", "echo started\0; exit 0"s});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "nul byte found in provided data");
}

}  // namespace
}  // namespace tandrel::platform
