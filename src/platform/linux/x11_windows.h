#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/linux/x11_session.h"

namespace tandrel::platform::x11 {

// How an application name picks a window. Names compare case-insensitively (full Unicode
// lower-casing) with whole texts; the best kind of match wins, and among equals the first
// window of the window manager's client list (else of the root's children, bottom first):
//   1. WM_CLASS instance or class equal to the name ("gedit", "Gedit");
//   2. the title equal to the name;
//   3. the title starting with the name;
//   4. the title ending with the name ("… - Mozilla Firefox" for "mozilla firefox").
// Only top-level windows that are shown (or minimised under a window manager) count.
enum class Match { None, Class, Title, TitlePrefix, TitleSuffix };
Match match_window(std::string_view name, std::string_view instance, std::string_view klass,
                   std::string_view title);

// The best window for `name`, or XCB_WINDOW_NONE.
xcb_window_t find_app_window(Session& s, std::string_view name);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW) and waits a moment for
// it to do so; with no window manager, or one that does not answer, raises and focuses it.
Status activate_window(Session& s, xcb_window_t w);

}  // namespace tandrel::platform::x11
