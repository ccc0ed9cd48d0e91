#pragma once

// Runs the Windows shell in this process against the fake runtime: installs the fake where
// the shell looks for the installed runtime, records what the shell hands to ShellExecuteW
// and MessageBoxW, and drives a scenario from a second thread while the shell's loop runs.

#include <windows.h>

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
    std::vector<std::string> log() const { return fake.lines(); }
};

inline constexpr char kPage[] = "http://127.0.0.1:1420/";

// Runs the shell until the scenario ends (the window is then closed). The scenario starts
// once the first navigation has been asked for.
tandrel::Status run_shell(const std::function<void(Driver&)>& scenario);

}  // namespace windows_shell
