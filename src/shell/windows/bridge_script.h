#pragma once

#include <string>
#include <string_view>

namespace tandrel::shell::windows {

// The script run at document start. It sets the bridge up only in a top-level document of
// the local origin (scheme, host and port of the UI source), closes over the launch secret,
// and offers the page window.__TANDREL__: invoke, listen, emit and transformCallback. Calls
// travel on the web-message channel; every promise settles once. With the URL opener it also
// hands qualifying link clicks to the opener.
std::string bridge_script(std::string_view secret, std::string_view local_origin, bool url_opener);

}  // namespace tandrel::shell::windows
