#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/request.h"

namespace tandrel::shell {

// Argument readers for the built-in commands; failures read like the shell's invalid-args
// texts of the application commands.
Result<std::uint64_t> arg_u64(const Request& req, std::string_view key);
Result<double> arg_number(const Request& req, std::string_view key);
Result<std::vector<std::string>> arg_strings(const Request& req, std::string_view key);
// A text argument that may be left out or null.
Result<std::optional<std::string>> arg_optional_string(const Request& req, std::string_view key);

}  // namespace tandrel::shell
