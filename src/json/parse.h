#pragma once

#include <string_view>

#include "common/result.h"
#include "json/value.h"

namespace tandrel::json {

// Reads a whole text as one generic value; a key given twice keeps its later value.
// Failures end in " at line L column C".
Result<Value> parse(std::string_view text);

}  // namespace tandrel::json
