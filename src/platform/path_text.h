#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tandrel::platform {

// A path as text for replies and messages: what has no UTF-8 form becomes U+FFFD.
std::string path_text(const std::filesystem::path& p);

}  // namespace tandrel::platform
