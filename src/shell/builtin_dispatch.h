#pragma once

#include <string_view>

#include "common/result.h"
#include "shell/builtin_host.h"
#include "shell/request.h"

namespace tandrel::shell {

// Runs an allowed built-in or plugin command in host and answers its request.
void run_builtin(BuiltinHost& host, const Request& req);

// The answer to one call, by the group its name carries.
BuiltinResult route_builtin(BuiltinHost& host, const Request& req);

// The groups served alike in every shell.
BuiltinResult app_command(BuiltinHost& host, std::string_view op, const Request& req);
BuiltinResult event_command(BuiltinHost& host, std::string_view op, const Request& req);
BuiltinResult path_command(BuiltinHost& host, std::string_view op, const Request& req);
BuiltinResult opener_command(BuiltinHost& host, std::string_view op, const Request& req);
BuiltinResult hotkey_command(BuiltinHost& host, std::string_view op, const Request& req);
BuiltinResult resources_command(std::string_view op, const Request& req);

// Window and webview calls may name their window; the shell has only "main". Left out or
// null means the calling one.
Status check_window_label(const Request& req, std::string_view key);

}  // namespace tandrel::shell
