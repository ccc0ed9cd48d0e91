#include "shell/gtk/renderer.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tandrel::shell::gtk {

bool software_rendering_only(const std::string& dri_dir) {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string_view(forced) != "0") return true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dri_dir, ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return false;
    }
    return true;
}

}  // namespace tandrel::shell::gtk
