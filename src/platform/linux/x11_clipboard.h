#pragma once

#include <chrono>
#include <string>

#include "common/result.h"
#include "platform/linux/x11_session.h"

namespace tandrel::platform::x11 {

// The CLIPBOARD selection as UTF-8 text (UTF8_STRING, else Latin-1 STRING converted), large
// transfers (INCR) included. No owner, or an owner that has no text, gives "". An owner that
// does not answer within `limit` is an error.
Result<std::string> read_clipboard(Session& s, std::chrono::milliseconds limit);

}  // namespace tandrel::platform::x11
