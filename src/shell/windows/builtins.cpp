/*
 * Connects the shared built-in command runner to this shell. Each request gets a WindowsBuiltins
 * host that forwards window, webview, folder, path and open requests to the Windows functions.
 * page_sink turns hot-key presses into callback messages for the page.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/writer.h"
#include "platform/windows/wide.h"
#include "shell/builtin_dispatch.h"
#include "shell/env_builtin_host.h"
#include "shell/page_hotkey.h"
#include "shell/windows/builtins.h"
#include "shell/windows/main_window.h"
#include "shell/windows/shell_env.h"
#include "shell/windows/system_open.h"
#include "shell/windows/web_message.h"
#include "shell/windows/win_hotkeys.h"

namespace tandrel::shell::windows {

// The generation is read once, when the sink is made, and each press is posted with it. The sink
// holds env by reference, so env must outlive it.
WinHotkeyService::PageSink page_sink(ShellEnv& env, std::uint64_t handler) {
    std::uint64_t generation = env.page_generation();
    return [&env, handler, generation](const std::string& text, KeyState state) {
        env.post(generation,
                 callback_json(handler, json::to_string(page_hotkey_event(text, state))));
    };
}

namespace {

// The built-in commands' view of this shell.
class WindowsBuiltins : public EnvBuiltinHost<ShellEnv> {
public:
    using EnvBuiltinHost::EnvBuiltinHost;

    BuiltinResult window_command(std::string_view op, const Request& req) override {
        return windows::window_command(env_, op, req);
    }
    BuiltinResult webview_command(std::string_view op, const Request& req) override {
        return windows::webview_command(env_, op, req);
    }
    std::optional<std::filesystem::path> known_directory(std::string_view name) override {
        return windows::known_directory(name);
    }
    // Explicitly wide: a narrow string would go through the ANSI code page.
    std::filesystem::path path_of(const std::string& text) const override {
        return platform::to_wide(text);
    }
    Status open_url(std::string_view url) override { return system_open(url); }
    Status reveal_item(std::string_view path) override { return reveal_in_folder(path); }
};

}  // namespace

void run_builtin(ShellEnv& env, const Request& req) {
    // The host lives only for this call and is made afresh for each request.
    WindowsBuiltins host(env);
    shell::run_builtin(host, req);
}

}  // namespace tandrel::shell::windows
