#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::shell::gtk {

// Hands target (a URL, or a folder) to the desktop's default handler: `xdg-open target`,
// started directly with target as its one argument, never through a shell.
Status system_open(const std::string& target);

// Opens the folder that holds path in the file manager. The path must be absolute and exist.
Status reveal_in_folder(std::string_view path);

}  // namespace tandrel::shell::gtk
