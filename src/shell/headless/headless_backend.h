#pragma once

#include <functional>

#include "shell/backend.h"
#include "shell/headless/headless_shell.h"

namespace tandrel::shell {

// The Backend over a HeadlessShell: `while_running` stands for the event loop (a test drives
// the shell there); when it returns, the loop has ended.
class HeadlessBackend : public Backend {
public:
    using Loop = std::function<void(HeadlessShell&)>;
    explicit HeadlessBackend(Loop while_running = {}) : loop_(std::move(while_running)) {}

    Status run(ShellSetup setup, const context::AppContext& context) override;

private:
    Loop loop_;
};

}  // namespace tandrel::shell
