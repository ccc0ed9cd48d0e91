#include "shell/gtk/system_open.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/child_environment.h"

namespace tandrel::shell::gtk {

Status system_open(const std::string& target) {
    // "--" would be read as a file by xdg-open; an argument starting with "-" is refused instead.
    if (target.empty() || target.front() == '-') return err("cannot open `" + target + "`");
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
    GError* error = nullptr;
    // Without DO_NOT_REAP the child is reaped for us, so no zombie is left behind.
    std::vector<char*> env = platform::child_environment();
    gboolean ok = g_spawn_async(
        nullptr, argv, env.data(),
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, &error);
    if (ok) return {};
    std::string text = std::string("xdg-open failed: ") + (error ? error->message : "unknown");
    g_clear_error(&error);
    return err(text);
}

Status reveal_in_folder(std::string_view path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    if (!p.is_absolute()) return err("path `" + std::string(path) + "` is not absolute");
    std::error_code ec;
    if (!fs::exists(p, ec)) return err("path `" + std::string(path) + "` does not exist");
    fs::path folder = p.lexically_normal().parent_path();
    if (folder.empty()) folder = p;
    return system_open(folder.string());
}

}  // namespace tandrel::shell::gtk
