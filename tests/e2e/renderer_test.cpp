#include "shell/gtk/renderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace tandrel::shell::gtk {
namespace {

namespace fs = std::filesystem;

TEST(Renderer, SoftwareOnlyWithoutARenderNodeOrWhenMesaIsToldSo) {
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    std::string tmpl = (fs::temp_directory_path() / "tandrel-dri.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dri = tmpl;
    EXPECT_TRUE(software_rendering_only((dri / "missing").string()));
    std::ofstream(dri / "card0");  // a display node alone renders nothing
    EXPECT_TRUE(software_rendering_only(dri.string()));
    std::ofstream(dri / "renderD128");
    EXPECT_FALSE(software_rendering_only(dri.string()));
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EXPECT_TRUE(software_rendering_only(dri.string()));
    setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
    EXPECT_FALSE(software_rendering_only(dri.string()));
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    fs::remove_all(dri);
}

}  // namespace
}  // namespace tandrel::shell::gtk
