#pragma once

#include <X11/X.h>

#include "shell/key_combo.h"

namespace tandrel::shell::gtk {

// The X keysym of a key code (US layout names: XK_p, XK_F12, XK_Up ...).
KeySym keysym_of(Code code);

}  // namespace tandrel::shell::gtk
