#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/windows/wide.h"
#include "shell/windows/builtins.h"

namespace tandrel::shell::windows {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> known(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<fs::path> out;
    if (SUCCEEDED(hr) && path) out = fs::path(path);
    CoTaskMemFree(path);
    return out;
}

std::optional<fs::path> under(std::optional<fs::path> base, const std::string& sub) {
    if (base) *base /= platform::to_wide(sub);
    return base;
}

// The well-known directories by the names the page uses; "app*" ones are the application's
// own folders inside them.
std::optional<fs::path> base_directory(std::string_view name, const std::string& identifier) {
    if (name == "home") return known(FOLDERID_Profile);
    if (name == "data" || name == "config") return known(FOLDERID_RoamingAppData);
    if (name == "localData" || name == "cache") return known(FOLDERID_LocalAppData);
    if (name == "appData" || name == "appConfig")
        return under(known(FOLDERID_RoamingAppData), identifier);
    if (name == "appLocalData" || name == "appCache")
        return under(known(FOLDERID_LocalAppData), identifier);
    if (name == "appLog") return under(under(known(FOLDERID_LocalAppData), identifier), "logs");
    if (name == "audio") return known(FOLDERID_Music);
    if (name == "desktop") return known(FOLDERID_Desktop);
    if (name == "document") return known(FOLDERID_Documents);
    if (name == "download") return known(FOLDERID_Downloads);
    if (name == "font") return known(FOLDERID_Fonts);
    if (name == "picture") return known(FOLDERID_Pictures);
    if (name == "public") return known(FOLDERID_Public);
    if (name == "template") return known(FOLDERID_Templates);
    if (name == "video") return known(FOLDERID_Videos);
    if (name == "temp") {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n == 0) return std::nullopt;
        return fs::path(std::wstring(temp, n)).lexically_normal().parent_path();
    }
    return std::nullopt;
}

Answer text(const fs::path& p) {
    return json::Value(platform::from_wide(p.native()));
}

fs::path path_of(const std::string& utf8) {
    return fs::path(platform::to_wide(utf8));
}

Answer resolve_directory(ShellEnv& env, const Request& req) {
    auto name = req.arg_string("directory");
    if (!name) return std::move(name).take_error();
    auto sub = arg_optional_string(req, "path");
    if (!sub) return std::move(sub).take_error();
    auto dir = base_directory(*name, env.context.description.identifier);
    if (!dir) return err("unknown path: no directory `" + *name + "` on this system");
    if (*sub && !(*sub)->empty()) *dir /= path_of(**sub);
    return text(dir->lexically_normal());
}

Answer joined(const Request& req, bool absolute) {
    auto parts = arg_strings(req, "paths");
    if (!parts) return std::move(parts).take_error();
    fs::path out = absolute ? fs::current_path() : fs::path();
    for (const auto& p : *parts)
        out /= path_of(p);
    out = out.lexically_normal();
    return text(out.empty() ? fs::path(L".") : out);
}

Answer one_path(std::string_view op, const Request& req, const fs::path& p) {
    const std::string shown = platform::from_wide(p.native());
    if (op == "normalize") {
        fs::path n = p.lexically_normal();
        return text(n.empty() ? fs::path(L".") : n);
    }
    if (op == "is_absolute") return json::Value(p.is_absolute());
    if (op == "dirname") {
        fs::path parent = p.parent_path();
        if (parent.empty() || parent == p) return err("path `" + shown + "` has no parent");
        return text(parent);
    }
    if (op == "extname") {
        std::wstring ext = p.extension().native();
        if (ext.size() < 2) return err("path `" + shown + "` has no extension");
        return json::Value(platform::from_wide(ext.substr(1)));
    }
    // basename
    auto ext = arg_optional_string(req, "ext");
    if (!ext) return std::move(ext).take_error();
    std::string name = platform::from_wide(p.filename().native());
    if (name.empty()) return err("path `" + shown + "` has no base name");
    if (*ext && name.size() > (*ext)->size() && name.ends_with(**ext))
        name.resize(name.size() - (*ext)->size());
    return json::Value(std::move(name));
}

}  // namespace

Answer path_command(ShellEnv& env, std::string_view op, const Request& req) {
    if (op == "resolve_directory") return resolve_directory(env, req);
    if (op == "resolve") return joined(req, true);
    if (op == "join") return joined(req, false);
    if (op != "normalize" && op != "is_absolute" && op != "dirname" && op != "extname" &&
        op != "basename") {
        return err(command_not_found(req.name()));
    }
    auto path = req.arg_string("path");
    if (!path) return std::move(path).take_error();
    return one_path(op, req, path_of(*path));
}

}  // namespace tandrel::shell::windows
