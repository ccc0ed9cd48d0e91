#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::platform {

inline constexpr const char* kNulInPath = "file name contained an unexpected NUL byte";

// A path as UTF-8 text for replies and messages: what has no UTF-8 form becomes U+FFFD.
std::string path_text(const std::filesystem::path& p);

// The path that a UTF-8 text names, reaching the system in its own encoding (UTF-16 on Windows,
// whatever the ANSI code page). A NUL would cut the name short at the system's door and name
// another file, so a text holding one is refused with kNulInPath.
Result<std::filesystem::path> path_from_text(std::string_view text);

}  // namespace tandrel::platform
