#pragma once

#include <string>

namespace tandrel::ai {

// "401 Unauthorized"; a code without a reason phrase reads "529 <unknown status code>".
std::string status_text(long code);

}  // namespace tandrel::ai
