#include "shell/gtk/renderer.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tandrel::shell::gtk {

namespace {

constexpr const char* kGdkGl = "GDK_GL";
// libglvnd's list of EGL vendors; a file that lists none leaves EGL without a driver.
constexpr const char* kEglVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";

}  // namespace

bool software_rendering_only(const std::string& dri_dir) {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string_view(forced) != "0") return true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dri_dir, ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return false;
    }
    return true;
}

HiddenGl::HiddenGl(bool hide) {
    if (!hide) return;
    gdk_ = !std::getenv(kGdkGl) && setenv(kGdkGl, "disable", 1) == 0;
    egl_ = !std::getenv(kEglVendors) && setenv(kEglVendors, "/dev/null", 1) == 0;
}

HiddenGl::~HiddenGl() {
    restore_gdk();
    restore_egl();
}

// unsetenv only moves entries within the environment's array, never frees it, so a thread
// that GTK started meanwhile and that reads the environment stays safe.
void HiddenGl::restore_gdk() {
    if (gdk_) unsetenv(kGdkGl);
    gdk_ = false;
}

void HiddenGl::restore_egl() {
    if (egl_) unsetenv(kEglVendors);
    egl_ = false;
}

}  // namespace tandrel::shell::gtk
