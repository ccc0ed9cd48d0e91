#pragma once

#include <string>
#include <string_view>

namespace tandrel::actions {

// Full Unicode lower-casing of UTF-8 text (as SendKeys receives typed keys). Every byte of an
// ill-formed sequence is copied unchanged.
std::string unicode_lowercase(std::string_view s);

}  // namespace tandrel::actions
