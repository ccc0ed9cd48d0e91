/*
 * Maps the page's folder names to Windows paths: most go through the shell's known-folder lookup,
 * "temp" goes through the temporary path, and any other name, or a failed lookup, gives nullopt.
 */
#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/windows/builtins.h"

namespace tandrel::shell::windows {

namespace {

namespace fs = std::filesystem;

// The shell allocates the returned string even when the call fails, so it is freed on every path;
// freeing a null pointer does nothing.
std::optional<fs::path> known(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<fs::path> out;
    if (SUCCEEDED(hr) && path) out = fs::path(path);
    CoTaskMemFree(path);
    return out;
}

}  // namespace

std::optional<fs::path> known_directory(std::string_view name) {
    if (name == "home") return known(FOLDERID_Profile);
    if (name == "data" || name == "config") return known(FOLDERID_RoamingAppData);
    if (name == "localData" || name == "cache") return known(FOLDERID_LocalAppData);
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

}  // namespace tandrel::shell::windows
