#include "platform/windows/wide.h"

#include <windows.h>

#include <limits>

namespace tandrel::platform {

namespace {

static_assert(sizeof(wchar_t) == 2, "Win32 wide characters are UTF-16 code units");

// Both conversions need the size first; texts beyond an int are not ours to convert.
int checked_size(std::size_t n) {
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(n);
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
    const int in = checked_size(utf8.size());
    if (in == 0) return {};
    // Without MB_ERR_INVALID_CHARS each ill-formed part becomes U+FFFD.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, out.data(), n);
    return out;
}

std::string from_wide(std::wstring_view utf16) {
    const int in = checked_size(utf16.size());
    if (in == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace tandrel::platform
