/*
 * Finds the installed WebView2 runtime from the updater's registry record and loads its client
 * DLL. find_installed_runtime reads the recorded folder from the user hive, then the machine hive.
 * It takes the version from the folder's last component, checks it against the minimum and
 * confirms the DLL exists. load_runtime then loads that DLL and resolves the entry point. Every
 * failure comes back as an error text naming the cause.
 */
#include "shell/windows/runtime_finder.h"

#include <array>
#include <charconv>
#include <optional>

#include "platform/windows/wide.h"

namespace tandrel::shell::windows {

namespace {

constexpr std::string_view kMissing = "the WebView2 runtime is missing: ";

// Takes exactly four unsigned decimal parts: "120.0.2210.91" gives {120, 0, 2210, 91}, while
// "1.2.3", "1.2.3.4.5", a sign, or a part too large for unsigned all give nullopt.
std::optional<std::array<unsigned, 4>> parse_version(std::string_view text) {
    std::array<unsigned, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parts[i]);
        if (ec != std::errc() || end == text.data()) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (i + 1 < parts.size()) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return parts;
}

// The folder the updater recorded, from one hive; nullopt when it has none.
std::optional<std::wstring> recorded_folder(HKEY hive) {
    HKEY key;
    if (RegOpenKeyExW(hive, kClientStateKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, bytes = 0;
    std::optional<std::wstring> folder;
    // The first query only learns the size; a value shorter than one wchar_t holds no text.
    if (RegQueryValueExW(key, kFolderValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && bytes >= sizeof(wchar_t)) {
        std::wstring text(bytes / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(key, kFolderValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(text.data()), &bytes) == ERROR_SUCCESS) {
            // The second query reports the bytes actually written; trailing nulls and then
            // separators are trimmed, so "...\120.0.2210.91\" ends in its version.
            text.resize(bytes / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            while (!text.empty() && (text.back() == L'\\' || text.back() == L'/'))
                text.pop_back();
            // A value that trims to nothing counts as no record, so the next hive is tried.
            if (!text.empty()) folder = std::move(text);
        }
    }
    RegCloseKey(key);
    return folder;
}

}  // namespace

bool runtime_version_supported(std::string_view version) {
    auto parts = parse_version(version);
    return parts && *parts >= std::array<unsigned, 4>{86, 0, 616, 0};
}

Result<InstalledRuntime> find_installed_runtime() {
    std::optional<std::wstring> folder = recorded_folder(HKEY_CURRENT_USER);
    if (!folder) folder = recorded_folder(HKEY_LOCAL_MACHINE);
    if (!folder) {
        return err(std::string(kMissing) +
                   "no installation of the Microsoft Edge WebView2 Runtime was found");
    }
    // The folder's last component is the runtime's version.
    std::wstring::size_type slash = folder->find_last_of(L"\\/");
    std::string version =
        platform::from_wide(slash == std::wstring::npos ? *folder : folder->substr(slash + 1));
    if (!runtime_version_supported(version)) {
        return err(std::string(kMissing) + "the installed version " + version +
                   " is older than 86.0.616.0 or not a version");
    }
    std::wstring dll = *folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    DWORD attributes = GetFileAttributesW(dll.c_str());
    // A directory at the DLL's path counts as missing.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return err(std::string(kMissing) + platform::from_wide(dll) + " does not exist");
    }
    return InstalledRuntime{std::move(dll), std::move(version)};
}

Result<wv2::CreateEnvironmentFn> load_runtime(const InstalledRuntime& runtime) {
    // Kept loaded until the process ends: the runtime's objects live in it.
    HMODULE module = LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        return err("the WebView2 runtime " + runtime.version +
                   " cannot be loaded: " + platform::system_message(GetLastError()));
    }
    auto entry = reinterpret_cast<wv2::CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(module, wv2::kEntryPoint)));
    if (!entry) {
        return err("the WebView2 runtime " + runtime.version + " has no entry point " +
                   wv2::kEntryPoint);
    }
    return entry;
}

}  // namespace tandrel::shell::windows
