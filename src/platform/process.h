#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tandrel::platform {

// Windows process-creation flag: start a console program without a console window.
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

// How many bytes of a stream run_process keeps. The rest is still read, so the child never
// blocks on a full pipe, but dropped: a child that writes without end cannot fill our memory.
inline constexpr std::size_t kWholeStream = SIZE_MAX;
inline constexpr std::size_t kStreamHeadBytes = 64 * 1024;

struct StreamLimits {
    std::size_t out = kWholeStream;
    std::size_t err = kStreamHeadBytes;
};

// What a cut stream ends with.
inline constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // "…"

struct ProcessOutput {
    // The exit code; a child ended by a signal reports 128 + the signal number.
    int exit_code = 0;
    // Each stream's first bytes up to its limit. A longer stream is cut before any character
    // the limit would split and ends with kCutMark; a limit of 0 keeps nothing at all.
    std::string out;
    std::string err;
};

// Starts `program`, found through the search path, with `args` (never through a shell), gives it
// an empty standard input, reads both output streams and waits for it. Only the calling thread
// waits. The child is done when it has exited: what its pipes hold then is taken, and a
// grandchild that still holds them open is not waited for. A start or wait failure gives the OS
// text "{message} (os error {code})"; a NUL byte in the program or an argument starts nothing
// and gives "nul byte found in provided data". `creation_flags` are Windows process-creation flags;
// backends without such flags ignore them.
Result<ProcessOutput> run_process(const std::string& program, const std::vector<std::string>& args,
                                  std::uint32_t creation_flags = 0, StreamLimits limits = {});

// One argument quoted so that the Windows command-line parser (CommandLineToArgvW, the C
// runtime) gives back exactly its bytes: left bare when it has no white space or quote and is
// not empty, else in quotes, with a quote escaped by a backslash and the backslashes before a
// quote, or before the closing quote, doubled.
std::string quote_windows_argument(std::string_view arg);

// A Windows command line: the program in quotes, then every argument quoted as above, all
// separated by one space.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// The error for a program or argument holding a NUL byte, which no system can pass on; empty
// when there is none.
std::string nul_argument_error(std::string_view program, const std::vector<std::string>& args);

// The head of one stream as run_process keeps it (shared by the backends).
class StreamHead {
public:
    explicit StreamHead(std::size_t limit) : limit_(limit) {}
    void append(const char* bytes, std::size_t n);
    std::string take() && { return std::move(text_); }

private:
    std::size_t limit_;
    bool cut_ = false;
    std::string text_;
};

}  // namespace tandrel::platform
