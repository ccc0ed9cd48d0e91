#include <glib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/builtin_args.h"
#include "shell/gtk/builtin_env.h"

namespace tandrel::shell::gtk {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> user_dir(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir) return std::nullopt;
    return fs::path(dir);
}

// The well-known directories by the names the page uses; "app*" ones are the application's
// own folders inside them.
std::optional<fs::path> base_directory(std::string_view name, const std::string& identifier) {
    fs::path data = g_get_user_data_dir(), config = g_get_user_config_dir(),
             cache = g_get_user_cache_dir();
    if (name == "home") return fs::path(g_get_home_dir());
    if (name == "data" || name == "localData") return data;
    if (name == "config") return config;
    if (name == "cache") return cache;
    if (name == "temp") return fs::path(g_get_tmp_dir());
    if (name == "runtime") return fs::path(g_get_user_runtime_dir());
    if (name == "font") return data / "fonts";
    if (name == "executable") return fs::path(g_get_home_dir()) / ".local" / "bin";
    if (name == "appData" || name == "appLocalData") return data / identifier;
    if (name == "appConfig") return config / identifier;
    if (name == "appCache") return cache / identifier;
    if (name == "appLog") return data / identifier / "logs";
    if (name == "audio") return user_dir(G_USER_DIRECTORY_MUSIC);
    if (name == "desktop") return user_dir(G_USER_DIRECTORY_DESKTOP);
    if (name == "document") return user_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "download") return user_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "picture") return user_dir(G_USER_DIRECTORY_PICTURES);
    if (name == "public") return user_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (name == "template") return user_dir(G_USER_DIRECTORY_TEMPLATES);
    if (name == "video") return user_dir(G_USER_DIRECTORY_VIDEOS);
    return std::nullopt;
}

BuiltinResult text(const fs::path& p) {
    return text_answer(p.string());
}

BuiltinResult resolve_directory(BuiltinEnv& env, const Request& req) {
    auto name = req.arg_string("directory");
    if (!name) return std::move(name).take_error();
    auto sub = arg_optional_string(req, "path");
    if (!sub) return std::move(sub).take_error();
    auto dir = base_directory(*name, env.context.description.identifier);
    if (!dir) return err("unknown path: no directory `" + *name + "` on this system");
    if (*sub && !(*sub)->empty()) *dir /= **sub;
    return text(dir->lexically_normal());
}

BuiltinResult joined(const Request& req, bool absolute) {
    auto parts = arg_strings(req, "paths");
    if (!parts) return std::move(parts).take_error();
    fs::path out = absolute ? fs::current_path() : fs::path();
    for (const auto& p : *parts)
        out /= p;  // an absolute part starts over, as a shell's cd would
    out = out.lexically_normal();
    return text(out.empty() ? fs::path(".") : out);
}

BuiltinResult one_path(std::string_view op, const fs::path& p) {
    if (op == "normalize") {
        fs::path n = p.lexically_normal();
        return text(n.empty() ? fs::path(".") : n);
    }
    if (op == "is_absolute") return json::Value(p.is_absolute());
    if (op == "dirname") {
        fs::path parent = p.parent_path();
        if (parent.empty()) return err("path `" + p.string() + "` has no parent");
        return text(parent);
    }
    if (op == "extname") {
        std::string ext = p.extension().string();
        if (ext.size() < 2) return err("path `" + p.string() + "` has no extension");
        return text_answer(ext.substr(1));
    }
    return err("no such path operation");
}

BuiltinResult basename(const Request& req, const fs::path& p) {
    auto ext = arg_optional_string(req, "ext");
    if (!ext) return std::move(ext).take_error();
    std::string name = p.filename().string();
    if (name.empty()) return err("path `" + p.string() + "` has no base name");
    if (*ext && name.size() > (*ext)->size() && name.ends_with(**ext)) {
        name.resize(name.size() - (*ext)->size());
    }
    return text_answer(name);
}

}  // namespace

BuiltinResult path_command(BuiltinEnv& env, std::string_view op, const Request& req) {
    if (op == "resolve_directory") return resolve_directory(env, req);
    if (op == "resolve") return joined(req, true);
    if (op == "join") return joined(req, false);
    if (op != "normalize" && op != "is_absolute" && op != "dirname" && op != "extname" &&
        op != "basename") {
        return err(command_not_found(req.name()));
    }
    auto path = req.arg_string("path");
    if (!path) return std::move(path).take_error();
    if (op == "basename") return basename(req, fs::path(*path));
    return one_path(op, fs::path(*path));
}

}  // namespace tandrel::shell::gtk
