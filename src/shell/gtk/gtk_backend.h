#pragma once

#include "shell/backend.h"

namespace tandrel::shell::gtk {

// The shell on GTK 3 + WebKitGTK + X11: the one window "main", its page bridge, the built-in
// commands behind the permission check, the URL opener and the X11 global hot keys.
class GtkBackend : public Backend {
public:
    Status run(ShellSetup setup, const context::AppContext& context) override;
};

}  // namespace tandrel::shell::gtk
