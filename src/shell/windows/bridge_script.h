#pragma once

#include <string>
#include <string_view>

#include "context/app_context.h"

namespace tandrel::shell::windows {

// The shared page bridge with its WebView2 transport. The transport sets up only in the top
// document (AddScriptToExecuteOnDocumentCreated reaches frames too) and talks on the
// web-message channel: each call goes out as {"doc", "id", "secret", "body": call}, its
// answer comes back as {"doc", "id", "ok", "payload"} and settles that call's promise once;
// {"callback", "payload"} reaches a page callback. The launch secret stays inside the
// transport's closure.
std::string bridge_script(std::string_view secret, const context::AppContext& context,
                          bool url_opener);

}  // namespace tandrel::shell::windows
