#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/value.h"
#include "shell/builtin_args.h"
#include "shell/request.h"
#include "shell/windows/shell_env.h"

namespace tandrel::shell::windows {

// A built-in group's answer to one call.
using Answer = Result<json::Value>;

Answer path_command(ShellEnv& env, std::string_view op, const Request& req);

}  // namespace tandrel::shell::windows
