#include "platform/known_folder.h"

// windows.h first: the others rely on its macros.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace tandrel::platform {

std::optional<std::filesystem::path> roaming_app_data() {
    PWSTR raw = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
    // The path stays UTF-16 from end to end, so no name is ever narrowed to a code page.
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(hr) && raw) folder = std::filesystem::path(std::wstring(raw));
    // The buffer is the caller's on failure too.
    CoTaskMemFree(raw);
    return folder;
}

}  // namespace tandrel::platform
