#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tandrel::platform {

// True when the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A path as text for replies and messages: what has no UTF-8 form becomes U+FFFD.
std::string path_text(const std::filesystem::path& p);

}  // namespace tandrel::platform
