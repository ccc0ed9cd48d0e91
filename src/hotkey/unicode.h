#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace tandrel::hotkey {

// Full lower-/upper-casing, kept only when the whole result is ASCII: the combination names are
// ASCII, so a part with any other result cannot match one and gives nullopt.
std::optional<std::string> ascii_lowercase(std::string_view s);
std::optional<std::string> ascii_uppercase(std::string_view s);

}  // namespace tandrel::hotkey
