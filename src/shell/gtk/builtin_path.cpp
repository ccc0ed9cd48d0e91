/*
 * Maps the page's well-known folder names to paths from GLib's XDG lookups; it gives nullopt for
 * unknown names and for user folders GLib has no path for.
 */
#include <glib.h>

#include <filesystem>
#include <optional>

#include "shell/gtk/builtin_env.h"

namespace tandrel::shell::gtk {

namespace {

namespace fs = std::filesystem;

// Nullopt when GLib has no path for that XDG user folder, for example when no music folder is
// configured.
std::optional<fs::path> user_dir(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir) return std::nullopt;
    return fs::path(dir);
}

}  // namespace

std::optional<fs::path> known_directory(std::string_view name) {
    fs::path data = g_get_user_data_dir();
    if (name == "home") return fs::path(g_get_home_dir());
    // Both names give the same XDG data folder, and font below is the fonts folder inside it.
    if (name == "data" || name == "localData") return data;
    if (name == "config") return fs::path(g_get_user_config_dir());
    if (name == "cache") return fs::path(g_get_user_cache_dir());
    if (name == "temp") return fs::path(g_get_tmp_dir());
    if (name == "runtime") return fs::path(g_get_user_runtime_dir());
    if (name == "font") return data / "fonts";
    // Built from the home folder rather than an XDG lookup: with home /home/a this gives
    // /home/a/.local/bin.
    if (name == "executable") return fs::path(g_get_home_dir()) / ".local" / "bin";
    if (name == "audio") return user_dir(G_USER_DIRECTORY_MUSIC);
    if (name == "desktop") return user_dir(G_USER_DIRECTORY_DESKTOP);
    if (name == "document") return user_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "download") return user_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "picture") return user_dir(G_USER_DIRECTORY_PICTURES);
    if (name == "public") return user_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (name == "template") return user_dir(G_USER_DIRECTORY_TEMPLATES);
    if (name == "video") return user_dir(G_USER_DIRECTORY_VIDEOS);
    // Any other name, the empty one included, is unknown to this shell.
    return std::nullopt;
}

}  // namespace tandrel::shell::gtk
