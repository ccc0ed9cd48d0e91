#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "json/value.h"

namespace tandrel::shell::gtk {

// One call as a frame posts it: {"secret": text, "cmd": text, "args": object} or, for raw
// bytes in place of arguments, {"secret", "cmd", "bytes": true}. The secret may be missing
// (a frame that never had it).
struct BridgeMessage {
    std::string secret;
    std::string cmd;
    json::Value args = json::Object{};
    bool bytes = false;
};

// Error texts name what is wrong with the message; the caller rejects the call with them.
Result<BridgeMessage> read_bridge_message(std::string_view text);

// Compares in time independent of where the texts differ.
bool secret_matches(std::string_view sent, std::string_view expected);

// The page URL the permission check judges a call by. Only the injected top-frame script
// holds the launch secret, so a call carrying it comes from the view's own document; any other
// call (another frame, a forged message) has no known page and counts as remote.
std::string caller_page_url(std::string_view sent_secret, std::string_view launch_secret,
                            std::string_view view_uri);

}  // namespace tandrel::shell::gtk
