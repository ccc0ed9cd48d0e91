#pragma once

// Runs the Windows shell in this process against the fake runtime: installs the fake where
// the shell looks for the installed runtime, records what the shell hands to ShellExecuteW
// and MessageBoxW, and drives a scenario from a second thread while the shell's loop runs.

#include <windows.h>
// After windows.h.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/result.h"
#include "context/app_context.h"
#include "shell/app.h"
#include "shell/shell.h"
#include "windows_shell/fake_runtime.h"

namespace windows_shell {

// The runtime folder the fake is installed into, and the registry value that names it.
struct FakeInstall {
    std::wstring folder;  // ...\Application\<version>
    // Installs the fake under version and records the folder for the current user.
    static FakeInstall install(const std::wstring& version);
    static void forget();  // removes the registry value: no runtime installed
};

// Tests that run the shell, with the fake installed where the shell looks for the runtime.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { FakeInstall::install(L"120.0.2210.91"); }
};

// What the recorders saw.
struct Recorded {
    std::vector<std::string> opened;  // "verb|file|parameters"
    std::vector<std::string> message_boxes;
};
Recorded recorded();
void clear_recorded();
void install_recorders();

// Commands the application handler saw, and its answers: "ping" resolves "pong", "later"
// resolves "done" from a worker thread, "twice" resolves "first" then "second", "drop" never
// answers; other names are not its commands.
std::vector<std::string> handled_commands();

// The driver's view of a running shell.
struct Driver {
    fake_runtime::Control fake;
    tandrel::shell::App* app = nullptr;
    HWND window = nullptr;
    std::string secret;

    // The call text the bridge script would post: {"doc","id","secret","body":{cmd,args}}.
    std::string call(std::uint64_t id, const std::string& cmd, const std::string& args_json,
                     const std::string& secret) const;
    // Plays a message posted by the document at source.
    void post(const std::string& source, const std::string& text) const;
    // Waits for a log line holding text (bounded, so a missing line fails instead of hanging).
    bool saw(const std::string& text) const;
    // Waits for count lines that start with prefix (bounded).
    bool saw_lines(const std::string& prefix, long count) const;
    // Plays a whole navigation to uri and waits until the view has reported its end.
    void load(const std::wstring& uri) const;
    // Waits until the host's tasks are done and the loop has handled all that was queued
    // before: what the host was going to post, it has posted (or kept back).
    void settle() const;
    std::vector<std::string> log() const { return fake.lines(); }
};

inline constexpr char kPage[] = "http://127.0.0.1:1420/";

// The log line of the answer to call id, as the shell posts it.
std::string reply(std::uint64_t id, bool ok, const std::string& payload);
// Index of the first line that starts with prefix, or -1.
long line_of(const std::vector<std::string>& log, const std::string& prefix);
// How many lines start with prefix.
long lines_starting(const std::vector<std::string>& log, const std::string& prefix);

// What a run changes before the shell starts.
struct RunOptions {
    // On the loaded fake: failures to play.
    std::function<void(const fake_runtime::Control&)> fake;
    std::function<void(tandrel::context::AppContext&)> context;
};

// Runs the shell until the scenario ends (the window is then closed). The scenario starts
// once the first navigation has been asked for; a shell that ends before that returns its
// result without running the scenario.
tandrel::Status run_shell(const std::function<void(Driver&)>& scenario, RunOptions options = {});

}  // namespace windows_shell
