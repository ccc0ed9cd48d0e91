#pragma once

#include <filesystem>
#include <optional>

namespace tandrel::platform {

// The user's roaming application-data folder, or nothing when the system cannot tell.
std::optional<std::filesystem::path> roaming_app_data();

}  // namespace tandrel::platform
