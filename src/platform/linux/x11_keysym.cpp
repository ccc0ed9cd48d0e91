/*
 * Maps characters, named keys and modifiers to X keysyms through fixed tables. A named key or
 * modifier without an entry gives kNoSymbol.
 */
#include "platform/linux/x11_keysym.h"

namespace tandrel::platform::x11 {

namespace {

constexpr Keysym kReturn = 0xff0d;
constexpr Keysym kTab = 0xff09;
constexpr Keysym kBackSpace = 0xff08;
constexpr Keysym kEscape = 0xff1b;
constexpr Keysym kDelete = 0xffff;
constexpr Keysym kF1 = 0xffbe;
constexpr Keysym kUnicode = 0x01000000;

}  // namespace

Keysym keysym_for_char(char32_t cp) {
    switch (cp) {
        case '\n':
        case '\r':
            return kReturn;
        case '\t':
            return kTab;
        case '\b':
            return kBackSpace;
        case 0x1b:
            return kEscape;
        case 0x7f:
            return kDelete;
        default:
            break;
    }
    // Printable ASCII, and Latin-1 from 0xa0 up, are their own keysym: 'é' (0xe9) gives 0xe9. The
    // other control characters and 0x80–0x9f fall through to the Unicode form.
    if ((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff)) return cp;
    // Code points stay below 0x01000000, so the OR adds the prefix: U+20AC gives 0x010020AC.
    return kUnicode | cp;
}

Keysym keysym_for_key(NamedKey key) {
    // Relies on F1 through F12 being consecutive in NamedKey, so F5 gives kF1 + 4.
    if (key >= NamedKey::F1 && key <= NamedKey::F12)
        return kF1 + static_cast<Keysym>(static_cast<int>(key) - static_cast<int>(NamedKey::F1));
    switch (key) {
        case NamedKey::Up:
            return 0xff52;
        case NamedKey::Down:
            return 0xff54;
        case NamedKey::Left:
            return 0xff51;
        case NamedKey::Right:
            return 0xff53;
        case NamedKey::Home:
            return 0xff50;
        case NamedKey::End:
            return 0xff57;
        case NamedKey::PageUp:
            return 0xff55;
        case NamedKey::PageDown:
            return 0xff56;
        case NamedKey::Tab:
            return kTab;
        case NamedKey::Escape:
            return kEscape;
        case NamedKey::Enter:
            return kReturn;
        case NamedKey::Space:
            return 0x20;
        case NamedKey::Backspace:
            return kBackSpace;
        case NamedKey::Delete:
            return kDelete;
        // Any named key not listed here has no keysym.
        default:
            return kNoSymbol;
    }
}

Keysym keysym_for_modifier(Modifier m) {
    switch (m) {
        case Modifier::Control:
            return 0xffe3;  // Control_L
        case Modifier::Shift:
            return 0xffe1;  // Shift_L
        case Modifier::Alt:
            return 0xffe9;  // Alt_L
        case Modifier::Super:
            return 0xffeb;  // Super_L
    }
    // Reached only for a value outside the four enumerators.
    return kNoSymbol;
}

}  // namespace tandrel::platform::x11
