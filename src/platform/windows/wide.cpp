/*
 * Converts text between the program's UTF-8 and the UTF-16 that Win32 uses, and turns Win32 error
 * codes into UTF-8 messages. Both directions use the same two-call pattern: a first call with no
 * buffer asks for the output length, then a second call fills a string of exactly that size.
 * from_wide and from_wide_exact share narrow and differ only in the flag that makes an unpaired
 * surrogate an error. take_co_string and system_message both take ownership of a buffer the system
 * allocated, convert it and free it.
 */
#include "platform/windows/wide.h"

#include <objbase.h>
#include <windows.h>

#include <limits>

namespace tandrel::platform {

namespace {

static_assert(sizeof(wchar_t) == 2, "Win32 wide characters are UTF-16 code units");

constexpr std::size_t kIntMax = static_cast<std::size_t>(std::numeric_limits<int>::max());

// Returns nullopt when the conversion fails; with WC_ERR_INVALID_CHARS an unpaired surrogate makes
// the measuring call return 0. Example: L"é" is one UTF-16 unit, so n is 2 and the output holds
// two bytes.
std::optional<std::string> narrow(std::wstring_view utf16, DWORD flags) {
    // Empty input is handled here because a zero input length makes the conversion call fail,
    // which would otherwise read as an error.
    if (utf16.empty()) return std::string();
    // The Win32 length parameter is an int, so longer views cannot be passed at all.
    if (utf16.size() > kIntMax) return std::nullopt;
    const int in = static_cast<int>(utf16.size());
    const int n =
        WideCharToMultiByte(CP_UTF8, flags, utf16.data(), in, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, utf16.data(), in, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

// Returns an empty string both for empty input and for input longer than an int can count.
std::wstring to_wide(std::string_view utf8) {
    // Texts this long never reach Win32 whole anyway.
    if (utf8.empty() || utf8.size() > kIntMax) return {};
    const int in = static_cast<int>(utf8.size());
    // Without MB_ERR_INVALID_CHARS each ill-formed part becomes U+FFFD.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, out.data(), n);
    return out;
}

std::string from_wide(std::wstring_view utf16) {
    return narrow(utf16, 0).value_or(std::string());
}

std::optional<std::string> from_wide_exact(std::wstring_view utf16) {
    return narrow(utf16, WC_ERR_INVALID_CHARS);
}

std::string take_co_string(wchar_t* text) {
    if (!text) return {};
    std::string out = from_wide(text);
    CoTaskMemFree(text);
    return out;
}

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address through
// the buffer argument, which must then be freed with LocalFree. n counts characters without the
// terminator, and system texts end with CR LF, which the loop strips. When there is no text, the
// fallback is "error " followed by the code.
std::string system_message(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    if (text.empty()) return "error " + std::to_string(code);
    return from_wide(text);
}

}  // namespace tandrel::platform
