#pragma once

#include <string>
#include <string_view>

#include "context/url.h"

namespace tandrel::shell::gtk {

// The bridge lives in a script world of its own: page scripts cannot see, replace or call
// into it, and its message handler exists in that world only. Its relay script runs only in
// local top documents, so whatever reaches that handler comes from a local document, which
// names itself by the URL it was committed with.
inline constexpr std::string_view kBridgeWorld = "tandrel-bridge";
// Handler of the bridge world.
inline constexpr std::string_view kBridgeHandler = "tandrel_bridge";
// Handler of the page's own world: what foreign frames and pages find. Every call on it is
// refused.
inline constexpr std::string_view kPageHandler = "tandrel";

// The URL pattern of documents that get the scripts: the UI source's scheme and host. The
// scripts themselves go on only in documents of the UI source's origin.
std::string local_pattern(const context::Url& ui_source);

// Runs in the bridge world: posts the page's calls with the document's URL and hands
// callbacks back to the page.
std::string relay_script(const context::Url& ui_source);

// Runs in the page's world: window.__TANDREL__ over the relay.
std::string page_script(const context::Url& ui_source, bool url_opener);

// JavaScript, for the bridge world, that hands page callback `handler` its payload.
std::string callback_script(unsigned long long handler, std::string_view payload_json);

}  // namespace tandrel::shell::gtk
