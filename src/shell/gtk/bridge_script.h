#pragma once

#include <string>
#include <string_view>

namespace tandrel::shell::gtk {

// Name of the script message handler the bridge posts to.
inline constexpr std::string_view kMessageHandler = "tandrel";

// The script injected at document start into top frames. It closes over the launch secret
// and offers the page window.__TANDREL__: invoke(cmd, args), listen(event, fn),
// unlisten via the returned function, emit(event, payload) and transformCallback(fn, once).
// With the URL opener it also sends qualifying link clicks to the opener.
std::string bridge_script(std::string_view secret, bool url_opener);

}  // namespace tandrel::shell::gtk
