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

// How much of a call that is refused anyway is read: more than any command name needs.
inline constexpr std::size_t kRefusedCallHead = 65536;

// The command named by a call that is refused whatever it holds, for the refusal's text. `head`
// is the whole text (`whole`), read as read_bridge_message reads it, or only its first
// kRefusedCallHead characters, in which the name must stand: a document that may call nothing
// costs no more than that, however much it sends.
Result<std::string> refused_command(std::string_view head, bool whole);

}  // namespace tandrel::shell::gtk
