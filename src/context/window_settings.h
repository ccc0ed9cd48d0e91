#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel::context {

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Rgba&) const = default;
};

enum class Theme : std::uint8_t { Light, Dark };

// Where a window's page comes from: a page of the application (resolved against the
// development server, see page_url) or an external URL taken as it is.
struct WindowPage {
    enum class Kind : std::uint8_t { App, External };
    Kind kind = Kind::App;
    std::string value = "index.html";
    bool operator==(const WindowPage&) const = default;
};

// The settings of one window. The defaults are the shell's own defaults; build_app_context
// sets the few values the application chooses. An unset optional means "the shell decides"
// (for sizes and positions: no limit, the system places the window).
struct WindowSettings {
    std::string label = "main";
    WindowPage page;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    std::optional<Rgba> background_color;  // window and browser view

    bool create = true;  // created when the shell starts
    bool visible = true;
    bool focus = true;  // takes the keyboard focus when created
    bool focusable = true;

    std::optional<LogicalPosition> position;
    bool center = false;
    bool prevent_overflow = false;  // kept inside the monitor's work area

    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool maximized = false;
    bool fullscreen = false;

    bool decorations = true;  // system frame and title bar
    bool shadow = true;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool content_protected = false;

    std::optional<Theme> theme;  // none: follow the system
    std::optional<std::string> parent;
    std::optional<std::string> window_classname;

    bool drag_drop_enabled = true;
    bool incognito = false;
    bool javascript_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool general_autofill_enabled = true;
    bool use_https_scheme = false;  // the shell's own protocols use http

    std::optional<std::string> user_agent;
    std::optional<std::string> additional_browser_args;
    std::optional<std::string> proxy_url;
    std::optional<std::string> data_directory;

    std::optional<bool> devtools;
    std::optional<bool> background_throttling;
    std::optional<bool> overlay_scrollbars;

    bool operator==(const WindowSettings&) const = default;
};

}  // namespace tandrel::context
