#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/windows/webview2_abi.h"

namespace tandrel::shell::windows {

// The installed Evergreen WebView2 runtime: the client DLL inside its version folder.
struct InstalledRuntime {
    std::wstring dll;     // ...\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll
    std::string version;  // "120.0.2210.91"
};

// Where the runtime's updater records the Stable channel's version folder, read from the
// current user's hive first, then the machine's (32-bit view on both).
inline constexpr wchar_t kClientStateKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t kFolderValue[] = L"EBWebView";

// "the WebView2 runtime is missing" and why, when no usable runtime is installed.
Result<InstalledRuntime> find_installed_runtime();

// Versions older than 86.0.616.0 lack the entry point's contract; texts that are not four
// dot-separated numbers are refused.
bool runtime_version_supported(std::string_view version);

// Loads the DLL for the life of the process and looks up the entry point.
Result<wv2::CreateEnvironmentFn> load_runtime(const InstalledRuntime& runtime);

}  // namespace tandrel::shell::windows
