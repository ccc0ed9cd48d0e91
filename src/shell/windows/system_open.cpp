/*
 * Opens URLs, and Explorer with an item selected, through the replaceable ShellExecuteW in
 * system_calls, turning its result into a Status that carries the system's message.
 */
#include "shell/windows/system_open.h"

#include <windows.h>

#include "platform/windows/wide.h"
#include "shell/windows/system_calls.h"

namespace tandrel::shell::windows {

namespace {

Status shell_execute(std::string_view what, const std::wstring& file, const wchar_t* parameters) {
    HINSTANCE done = system_calls().shell_execute(nullptr, L"open", file.c_str(), parameters,
                                                  nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success; the others are error codes.
    auto code = reinterpret_cast<INT_PTR>(done);
    if (code > 32) return {};
    return err("cannot open " + std::string(what) + ": " +
               platform::system_message(static_cast<DWORD>(code)));
}

}  // namespace

Status system_open(std::string_view url) {
    if (url.empty()) return err("cannot open an empty url");
    return shell_execute(url, platform::to_wide(url), nullptr);
}

Status reveal_in_folder(std::string_view path) {
    std::wstring wide = platform::to_wide(path);
    // Explorer reads the item after "/select," up to a closing quote; paths cannot hold one.
    bool absolute =
        wide.size() > 2 && ((wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/')) ||
                            (wide[0] == L'\\' && wide[1] == L'\\'));
    // Absolute means a drive path such as "C:\x" or "C:/x", or a UNC path "\\server\share". "C:x"
    // and "\x" fail, and so does any path holding a quote, under the same message.
    if (!absolute || wide.find(L'"') != std::wstring::npos) {
        return err("path `" + std::string(path) + "` is not absolute");
    }
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return err("path `" + std::string(path) + "` does not exist");
    }
    // For example, C:\a b\c.txt becomes /select,"C:\a b\c.txt", and the quotes keep the spaces in
    // one item.
    std::wstring parameters = L"/select,\"" + wide + L"\"";
    return shell_execute(path, L"explorer.exe", parameters.c_str());
}

}  // namespace tandrel::shell::windows
