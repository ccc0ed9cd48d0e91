#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/global_hotkeys.h"

namespace tandrel::shell::windows {

// The plain well-known folders of Windows by the page's names for them.
std::optional<std::filesystem::path> known_directory(std::string_view name);

struct ShellEnv;
// Presses of the page's hot keys go to the callback handler, while that page is still shown.
std::function<void(const std::string& text, KeyState state)> page_sink(ShellEnv& env,
                                                                       std::uint64_t handler);

}  // namespace tandrel::shell::windows
