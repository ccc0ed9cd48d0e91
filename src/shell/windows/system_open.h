#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::shell::windows {

// Hands a URL to its default handler: ShellExecuteW "open" with the URL as the one file
// argument, nothing else on a command line.
Status system_open(std::string_view url);

// Opens Explorer on the folder that holds path with the item selected. The path must be
// absolute and exist.
Status reveal_in_folder(std::string_view path);

}  // namespace tandrel::shell::windows
