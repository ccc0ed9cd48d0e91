/*
 * Turns a key Code into the X keysym that the hot-key service passes to XKeysymToKeycode. The
 * result names a key, not a character, so a letter always maps to its lowercase keysym. Shifted
 * forms come from the modifier mask, not from here.
 */
#include "shell/gtk/x11_keysym.h"

#include <X11/keysym.h>

namespace tandrel::shell::gtk {

KeySym keysym_of(Code code) {
    auto i = static_cast<int>(code);
    // This offset works only if KeyA..KeyZ in Code are consecutive and in order, as XK_a..XK_z
    // are. For example, KeyC sits two past KeyA, so it gives XK_a + 2, which is XK_c.
    if (code >= Code::KeyA && code <= Code::KeyZ) return XK_a + (i - static_cast<int>(Code::KeyA));
    if (code >= Code::Digit0 && code <= Code::Digit9) {
        // Offset from Digit0 in the same way: Digit7 gives XK_0 + 7, which is XK_7, so
        // Digit0..Digit9 must be consecutive in Code.
        return XK_0 + (i - static_cast<int>(Code::Digit0));
    }
    // XK_F1..XK_F24 are consecutive keysyms, so F5 gives XK_F1 + 4.
    if (code >= Code::F1 && code <= Code::F24) return XK_F1 + (i - static_cast<int>(Code::F1));
    switch (code) {
        case Code::Minus:
            return XK_minus;
        case Code::Equal:
            return XK_equal;
        case Code::Backslash:
            return XK_backslash;
        case Code::Backquote:
            return XK_grave;
        case Code::BracketLeft:
            return XK_bracketleft;
        case Code::BracketRight:
            return XK_bracketright;
        case Code::Semicolon:
            return XK_semicolon;
        case Code::Quote:
            return XK_apostrophe;
        case Code::Comma:
            return XK_comma;
        case Code::Period:
            return XK_period;
        case Code::Slash:
            return XK_slash;
        case Code::ArrowUp:
            return XK_Up;
        case Code::ArrowDown:
            return XK_Down;
        case Code::ArrowLeft:
            return XK_Left;
        case Code::ArrowRight:
            return XK_Right;
        case Code::Home:
            return XK_Home;
        case Code::End:
            return XK_End;
        case Code::PageUp:
            return XK_Page_Up;
        case Code::PageDown:
            return XK_Page_Down;
        case Code::Insert:
            return XK_Insert;
        case Code::Delete:
            return XK_Delete;
        case Code::Tab:
            return XK_Tab;
        case Code::Escape:
            return XK_Escape;
        case Code::Enter:
            // Enter is the main Return key, not the keypad's Enter.
            return XK_Return;
        case Code::Space:
            return XK_space;
        case Code::Backspace:
            return XK_BackSpace;
        default:
            // A code with no mapping makes grab() fail with "no key on this keyboard" before any
            // XGrabKey is made.
            return NoSymbol;
    }
}

}  // namespace tandrel::shell::gtk
