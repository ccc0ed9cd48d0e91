#pragma once

#include "common/result.h"
#include "shell/shell.h"

namespace tandrel::context {
struct AppContext;
}

namespace tandrel::shell {

// A webview shell backend (GTK on Linux, headless for tests). run builds the shell with the
// context, calls setup.setup once when its event loop starts and returns when the loop ends.
// A failure to build is returned as an error text.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Status run(ShellSetup setup, const context::AppContext& context) = 0;
};

}  // namespace tandrel::shell
