#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "json/value.h"

namespace tandrel::shell::gtk {

// One call as it reaches a message handler: {"page": text, "cmd": text, "args": object} or,
// for raw bytes in place of arguments, {"page", "cmd", "bytes": true}. `page` is the URL the
// sending document was committed with; only the bridge's relay sets it, and only calls on
// the bridge world's handler are judged by it.
struct BridgeMessage {
    std::string page;
    std::string cmd;
    json::Value args = json::Object{};
    bool bytes = false;
};

// Error texts name what is wrong with the message; the caller rejects the call with them.
Result<BridgeMessage> read_bridge_message(std::string_view text);

}  // namespace tandrel::shell::gtk
