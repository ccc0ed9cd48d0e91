#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace tandrel::platform::x11 {

using Keysym = std::uint32_t;

inline constexpr Keysym kNoSymbol = 0;

// The keysym that types a character: Latin-1 characters are their own keysyms, line breaks are
// Return, a tab is Tab (likewise backspace, escape and delete), every other character its
// Unicode keysym (0x01000000 + code point).
Keysym keysym_for_char(char32_t cp);

Keysym keysym_for_key(NamedKey key);
Keysym keysym_for_modifier(Modifier m);

}  // namespace tandrel::platform::x11
