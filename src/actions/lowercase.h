#pragma once

#include <string>
#include <string_view>

namespace tandrel::actions {

// Full Unicode lower-casing of UTF-8 text (as SendKeys receives typed keys). Bytes that are not
// valid UTF-8 are copied unchanged.
std::string unicode_lowercase(std::string_view s);

}  // namespace tandrel::actions
