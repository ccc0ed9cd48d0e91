#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/request.h"
#include "shell/windows/shell_env.h"

namespace tandrel::shell::windows {

// Receives every message a document posts on the web-message channel, judges it by the
// document that sent it, and routes it: the shell's own commands to the built-in groups, the
// rest to the application's handler. Also hands link new-window requests to the opener.
class PageBridge {
public:
    using CommandHandler = std::function<bool(Request)>;

    PageBridge(ShellEnv& env, CommandHandler handler, std::string secret);

    // source: the URI of the document that posted the message; text: nullopt when the
    // message is not a string.
    void message(const std::string& source, const std::optional<std::string>& text);
    void new_window(const std::string& uri, bool user_initiated);

private:
    ShellEnv& env_;
    CommandHandler handler_;
    std::string secret_;
};

}  // namespace tandrel::shell::windows
