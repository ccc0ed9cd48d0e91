#pragma once

#include <string>
#include <string_view>

namespace tandrel::actions {

// Doubles every character PowerShell reads as a single quote inside a single-quoted string
// (' and U+2018..U+201B), so the value stays literal text between a template's quotes.
std::string escape_ps_quotes(std::string_view text);

// Percent-encodes every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hex).
// Text that needs no encoding is handed back as it came, without a copy.
std::string percent_encode_clipboard(std::string text);

}  // namespace tandrel::actions
