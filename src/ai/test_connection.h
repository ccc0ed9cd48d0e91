#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/records.h"

namespace tandrel::ai {

inline constexpr std::string_view kTestPrompt = "Say 'ok' and nothing else.";
inline constexpr std::size_t kTestSampleChars = 80;

// Sends the fixed prompt and reports "Connected to {provider} / {model}. Sample: {sample}".
Result<std::string> test_connection(const config::AiConfig& config);

// The first `count` code points of UTF-8 text, or all of it when shorter.
std::string first_code_points(std::string_view text, std::size_t count);

}  // namespace tandrel::ai
