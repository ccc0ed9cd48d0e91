#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel::platform {

// Win32 speaks UTF-16; the rest of the program UTF-8.

// The UTF-16 form of UTF-8 text; each ill-formed subpart becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);

// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view utf16);

// The UTF-8 form of UTF-16 text, or nothing when it holds an unpaired surrogate.
std::optional<std::string> from_wide_exact(std::wstring_view utf16);

// Takes a string the callee allocated with CoTaskMemAlloc, frees it and returns it as UTF-8.
std::string take_co_string(wchar_t* text);

// The system's message for an error code, without its line end: "Access is denied.".
std::string system_message(unsigned long code);

}  // namespace tandrel::platform
