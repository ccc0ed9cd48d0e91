#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace tandrel::platform {
namespace {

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
