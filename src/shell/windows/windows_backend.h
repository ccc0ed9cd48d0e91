#pragma once

#include "shell/backend.h"

namespace tandrel::shell::windows {

// The shell on Win32 + WebView2: the one window "main" with its browser view, the page
// bridge, the built-in commands behind the permission check, the URL opener and the
// RegisterHotKey global hot keys. A missing runtime or a window that cannot be made is told
// in a message box and returned as "Failed to setup app: {}".
class WindowsBackend : public Backend {
public:
    Status run(ShellSetup setup, const context::AppContext& context) override;
};

}  // namespace tandrel::shell::windows
