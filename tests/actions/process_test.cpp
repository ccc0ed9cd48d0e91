#include "platform/process.h"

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

TEST(StreamHead, KeepsTheHeadAndMarksACutWithoutSplittingACharacter) {
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", mark = "\xE2\x80\xA6";
    struct Case {
        std::size_t limit;
        std::vector<std::string> chunks;
        std::string kept;
    };
    const Case cases[] = {
        {4, {"ab", "cd"}, "abcd"},                         // exactly the limit: no cut
        {4, {"ab", "cde"}, "abcd" + mark},                 // one byte over
        {4, {"abcdef", "gh"}, "abcd" + mark},              // later chunks dropped
        {3, {"a" + e_acute + "b"}, "a" + e_acute + mark},  // cut after a whole character
        {2, {"a" + e_acute}, "a" + mark},                  // half an e-acute is left out
        {3, {"a" + euro}, "a" + mark},                     // two thirds of a euro sign too
        {2, {"a", euro}, "a" + mark},
        {4, {"\x80\x80\x80\x80\x80"}, "\x80\x80\x80\x80" + mark},  // bytes stay bytes
        {0, {"anything"}, ""},                                     // nothing kept, nothing marked
        {0, {}, ""},
    };
    for (const auto& c : cases) {
        StreamHead head(c.limit);
        for (const auto& chunk : c.chunks)
            head.append(chunk.data(), chunk.size());
        EXPECT_EQ(std::move(head).take(), c.kept) << "limit " << c.limit;
    }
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

// The Windows C runtime's reading of a command line (the same as CommandLineToArgvW's after the
// program name), written from its documented rules.
std::vector<std::string> parse_windows_command_line(const std::string& line) {
    std::size_t i = 0;
    if (i < line.size() && line[i] == '"') {
        i = line.find('"', 1);
        i = i == std::string::npos ? line.size() : i + 1;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        ++i;
    std::vector<std::string> args;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size()) return args;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsItByTheBackslashRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\tb", "\"a\tb\""},
        {"a\"b", "\"a\\\"b\""},
        {"\"", "\"\\\"\""},
        {"a\\b", "a\\b"},                    // lone backslashes stay as they are
        {"C:\\dir\\", "C:\\dir\\"},          // even at the end, when not quoted
        {"a\\\"b", "\"a\\\\\\\"b\""},        // backslash before a quote: doubled, plus one
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},  // two of them
        {"my dir\\", "\"my dir\\\\\""},      // trailing backslash before the closing quote
        {"x y\\\\", "\"x y\\\\\\\\\""},
        {"\u00E9 \u00FC", "\"\u00E9 \u00FC\""},
    };
    for (const auto& [arg, quoted] : cases)
        EXPECT_EQ(quote_windows_argument(arg), quoted) << arg;
    EXPECT_EQ(windows_command_line("powershell", {"-Command", "a b", ""}),
              "\"powershell\" -Command \"a b\" \"\"");
}

TEST(WindowsCommandLine, EveryByteOfEveryArgumentComesBack) {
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
        "a\tb\nc\vd",
        "\n$ErrorActionPreference = 'Stop'\n[System.Windows.Forms.SendKeys]::SendWait('{%}\"')",
        "Start-Process 'https://example.com/?q=\"x y\"&z=\\' -ErrorAction Stop",
        "gr\u00FC\u00DFe \u03B1\u03C3 \U0001F600 \u201Cquotes\u201D",
        "\\\\server\\share\\",
    };
    const std::string line = windows_command_line("C:\\Program Files\\x.exe", args);
    EXPECT_EQ(parse_windows_command_line(line), args) << line;
    for (const auto& a : args)
        EXPECT_EQ(parse_windows_command_line("p " + quote_windows_argument(a)),
                  std::vector<std::string>{a})
            << a;
}

}  // namespace
}  // namespace tandrel::platform
