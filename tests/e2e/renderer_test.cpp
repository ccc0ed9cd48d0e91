/*
 * Tests two renderer helpers that read and write the real environment of the test process.
 * software_rendering_only is given a scratch folder as its device folder, and HiddenGl is watched
 * through GDK_GL and the EGL vendor variable as it is built, restored and destroyed. Both tests
 * clear those variables first and last, so each check starts from a known state.
 */
#include "shell/gtk/renderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tandrel::shell::gtk {
namespace {

namespace fs = std::filesystem;

TEST(Renderer, SoftwareOnlyWithoutARenderNodeOrWhenMesaIsToldSo) {
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl then holds the path of the folder it
    // created.
    std::string tmpl = (fs::temp_directory_path() / "tandrel-dri.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dri = tmpl;
    EXPECT_TRUE(software_rendering_only((dri / "missing").string()));
    // The std::ofstream temporaries create empty files; the checks look at their names, not their
    // contents.
    std::ofstream(dri / "card0");  // a display node alone renders nothing
    EXPECT_TRUE(software_rendering_only(dri.string()));
    std::ofstream(dri / "renderD128");
    EXPECT_FALSE(software_rendering_only(dri.string()));
    // The variable overrides the folder: "1" forces software even with a render node present,
    // while "0" leaves the folder's answer in force.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EXPECT_TRUE(software_rendering_only(dri.string()));
    setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
    EXPECT_FALSE(software_rendering_only(dri.string()));
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    fs::remove_all(dri);
}

// An unset variable becomes "<unset>", so EXPECT_EQ can compare absence like any other value.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "<unset>";
}

constexpr const char* kEgl = "__EGL_VENDOR_LIBRARY_FILENAMES";

TEST(Renderer, GlIsHiddenOnlyUntilEachProbeAndOnlyWhereTheUserSaidNothing) {
    unsetenv("GDK_GL");
    unsetenv(kEgl);
    {
        HiddenGl hidden(true);
        EXPECT_EQ(env("GDK_GL"), "disable");
        EXPECT_NE(env(kEgl), "<unset>");
        hidden.restore_gdk();
        EXPECT_EQ(env("GDK_GL"), "<unset>");
        EXPECT_NE(env(kEgl), "<unset>");
        hidden.restore_egl();
        EXPECT_EQ(env(kEgl), "<unset>");
    }
    {
        // Destroyed without a restore call, the destructor alone has to undo both variables.
        HiddenGl hidden(true);  // a failed start gives everything back on the way out
    }
    EXPECT_EQ(env("GDK_GL"), "<unset>");
    EXPECT_EQ(env(kEgl), "<unset>");
    {
        HiddenGl hidden(false);  // with a GPU nothing changes
        EXPECT_EQ(env("GDK_GL"), "<unset>");
        EXPECT_EQ(env(kEgl), "<unset>");
    }
    // Values the user set beforehand must survive HiddenGl(true) untouched, and its restore calls
    // must not clear them.
    setenv("GDK_GL", "gles", 1);
    setenv(kEgl, "/etc/mine.json", 1);
    {
        HiddenGl hidden(true);
        EXPECT_EQ(env("GDK_GL"), "gles");
        EXPECT_EQ(env(kEgl), "/etc/mine.json");
        hidden.restore_gdk();
        hidden.restore_egl();
    }
    EXPECT_EQ(env("GDK_GL"), "gles");
    EXPECT_EQ(env(kEgl), "/etc/mine.json");
    unsetenv("GDK_GL");
    unsetenv(kEgl);
}

}  // namespace
}  // namespace tandrel::shell::gtk
