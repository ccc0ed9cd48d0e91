#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::actions {

// Every "%CLIPBOARD%" of the URL becomes the percent-encoded clipboard text, read once and only
// when the token is there; a failed read counts as an empty clipboard and is not reported.
std::string substitute_clipboard(std::string_view url,
                                 const std::function<Result<std::string>()>& read_clipboard);

}  // namespace tandrel::actions
