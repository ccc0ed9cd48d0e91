#include <cstdlib>

#include "platform/known_folder.h"

namespace tandrel::platform {

// The XDG base-directory rules: $XDG_CONFIG_HOME, else $HOME/.config. Relative values are
// invalid there and ignored.
std::optional<std::filesystem::path> roaming_app_data() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

}  // namespace tandrel::platform
