#pragma once

#include <string>
#include <string_view>

namespace tandrel::ai {

// The bytes as UTF-8 text: each maximal invalid subpart becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tandrel::ai
