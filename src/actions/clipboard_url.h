#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::actions {

// Every "%CLIPBOARD%" of the URL becomes the percent-encoded clipboard text, read once and only
// when the token is there. A failed read fails the substitution with its text; a reader that
// counts a failure as an empty clipboard gives "" instead.
Result<std::string> substitute_clipboard(
    std::string_view url, const std::function<Result<std::string>()>& read_clipboard);

}  // namespace tandrel::actions
