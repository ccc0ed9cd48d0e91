#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/value.h"
#include "shell/global_hotkeys.h"
#include "shell/request.h"
#include "shell/window_json.h"

namespace tandrel::shell::windows {

// The plain well-known folders of Windows by the page's names for them.
std::optional<std::filesystem::path> known_directory(std::string_view name);

struct ShellEnv;

// The window and webview queries of the built-in commands.
Result<json::Value> window_command(ShellEnv& env, std::string_view op, const Request& req);
Result<json::Value> webview_command(ShellEnv& env, std::string_view op, const Request& req);

// The monitors as the page reads them, in physical pixels.
std::vector<MonitorInfo> all_monitors();
std::optional<MonitorInfo> primary_monitor();
// The monitor that holds the point, or the nearest one.
std::optional<MonitorInfo> monitor_at(double x, double y);
// "dark" when the user asks apps for the dark theme, else "light".
std::string system_theme();

// Presses of the page's hot keys go to the callback handler, while that page is still shown.
std::function<void(const std::string& text, KeyState state)> page_sink(ShellEnv& env,
                                                                       std::uint64_t handler);

}  // namespace tandrel::shell::windows
