#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/value.h"
#include "shell/request.h"
#include "shell/windows/shell_env.h"

namespace tandrel::shell::windows {

// A built-in group's answer to one call.
using Answer = Result<json::Value>;

// Argument readers of the built-in commands; failures read like the invalid-args texts.
Result<std::uint64_t> arg_u64(const Request& req, std::string_view key);
Result<std::vector<std::string>> arg_strings(const Request& req, std::string_view key);
// A text argument that may be left out or null.
Result<std::optional<std::string>> arg_optional_string(const Request& req, std::string_view key);

Answer path_command(ShellEnv& env, std::string_view op, const Request& req);

}  // namespace tandrel::shell::windows
