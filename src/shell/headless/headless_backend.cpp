/*
 * Builds a HeadlessShell, fails if its setup hook failed, then hands the shell to the optional
 * loop callback.
 */
#include "shell/headless/headless_backend.h"

#include <utility>

namespace tandrel::shell {

Status HeadlessBackend::run(ShellSetup setup, const context::AppContext& context) {
    HeadlessShell shell(std::move(setup), &context);
    if (!shell.setup_status()) return err("Failed to setup app: " + shell.setup_status().error());
    if (loop_) loop_(shell);
    return {};
}

}  // namespace tandrel::shell
