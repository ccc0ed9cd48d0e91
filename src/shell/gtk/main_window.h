#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "common/result.h"
#include "context/window_settings.h"

namespace tandrel::shell::gtk {

// The window and its browser view. Widgets are owned by GTK; the window is destroyed when
// the user closes it or the shell ends.
struct MainWindow {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
};

struct ViewOptions {
    std::string data_dir;  // the browser view's storage
    std::string cache_dir;
    std::string page_script;          // the page's world
    std::string relay_script;         // the bridge's world
    std::string local_pattern;        // the documents that get both scripts
    bool software_rendering = false;  // no GPU: see software_rendering_only
};

// Builds the window from its settings (title, sizes, background, focus) with its browser view.
// Nothing is loaded yet; the window is not shown.
Result<MainWindow> create_main_window(const context::WindowSettings& settings,
                                      const ViewOptions& options);

// Shows the window and gives it the keyboard focus when its settings ask for it.
void show_main_window(const MainWindow& main, const context::WindowSettings& settings);

}  // namespace tandrel::shell::gtk
