/*
 * Builds the one top-level window and its web view from the window settings, then shows it.
 * create_main_window applies the window flags and size hints, and adds two document-start scripts
 * limited to local top frames: the relay script in the bridge world and the page script in the
 * page's own world. It then builds the view on its own web context, which refuses new windows and
 * downloads. show_main_window is called after the first load is started, and applies the
 * maximized, fullscreen, visibility and focus settings.
 */
#include "shell/gtk/main_window.h"

#include <cstdio>

#include "shell/gtk/downloads.h"
#include "shell/gtk/page_scripts.h"

namespace tandrel::shell::gtk {

namespace {

void paint_background(GtkWidget* window, WebKitWebView* view, const context::Rgba& c) {
    // Both the window and the view show this colour until the page paints.
    GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
    // Three integers of at most three digits and one alpha of five characters fit well inside 128
    // bytes.
    char css[128];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }", c.red,
                  c.green, c.blue, c.alpha / 255.0);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context keeps its own reference to the provider, so dropping ours here does not
    // remove the CSS.
    g_object_unref(provider);
}

void apply_sizes(GtkWindow* window, const context::WindowSettings& s) {
    // The default size is only the starting size; fractional settings are truncated, so 800.9
    // becomes 800.
    gtk_window_set_default_size(window, static_cast<int>(s.inner_size.width),
                                static_cast<int>(s.inner_size.height));
    GdkGeometry geometry{};
    int hints = 0;
    if (s.min_inner_size) {
        geometry.min_width = static_cast<int>(s.min_inner_size->width);
        geometry.min_height = static_cast<int>(s.min_inner_size->height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (s.max_inner_size) {
        geometry.max_width = static_cast<int>(s.max_inner_size->width);
        geometry.max_height = static_cast<int>(s.max_inner_size->height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    // Hints are set only when a minimum or maximum was given, and a null widget applies them to
    // the whole window.
    if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
}

// At document start of local top documents only; world nullptr is the page's own.
void add_local_script(WebKitUserContentManager* content, const std::string& source,
                      const char* world, const std::string& pattern) {
    // A single URL pattern in a null-terminated allow list; documents that do not match it get
    // neither script.
    const gchar* allow[] = {pattern.c_str(), nullptr};
    auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    auto when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), frames, when, world, allow, nullptr)
            : webkit_user_script_new(source.c_str(), frames, when, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The content manager holds the script now, so our reference can go.
    webkit_user_script_unref(script);
}

// A request for a new window (target="_blank", window.open) gets none: there is one window.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

WebKitWebView* make_view(const context::WindowSettings& s, const ViewOptions& o,
                         WebKitUserContentManager* content) {
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", o.data_dir.c_str(),
                                        "base-cache-directory", o.cache_dir.c_str(), nullptr);
    // Incognito swaps in an ephemeral manager, so nothing is stored under the data and cache
    // folders.
    if (s.incognito) {
        g_object_unref(data);
        data = webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
    // The web context keeps the data manager, so our reference is dropped right away.
    g_object_unref(data);
    // One local page: no back-forward page cache or large memory caches to keep warm.
    webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_settings_new();
    // Compositing on a software renderer costs the web process a third of its memory and
    // shows nothing more; with a GPU, WebKit's own policy stays.
    if (o.software_rendering) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    webkit_settings_set_enable_javascript(settings, s.javascript_enabled);
    webkit_settings_set_enable_developer_extras(settings, s.devtools.value_or(false));
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "settings",
                                              settings, "user-content-manager", content, nullptr));
    g_object_unref(settings);
    // The view holds both settings and context, so their last local references go here.
    g_object_unref(web);
    if (s.user_agent)
        webkit_settings_set_user_agent(webkit_web_view_get_settings(view), s.user_agent->c_str());
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
    refuse_downloads(view);
    return view;
}

}  // namespace

Result<MainWindow> create_main_window(const context::WindowSettings& s, const ViewOptions& o) {
    MainWindow main;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window) return err("cannot create window " + s.label);
    main.window = GTK_WINDOW(window);
    gtk_window_set_title(main.window, s.title.c_str());
    gtk_window_set_resizable(main.window, s.resizable);
    gtk_window_set_decorated(main.window, s.decorations);
    gtk_window_set_deletable(main.window, s.closable);
    gtk_window_set_keep_above(main.window, s.always_on_top);
    gtk_window_set_keep_below(main.window, s.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(main.window, s.skip_taskbar);
    gtk_window_set_accept_focus(main.window, s.focusable);
    apply_sizes(main.window, s);

    main.content = webkit_user_content_manager_new();
    std::string world(kBridgeWorld);
    // The relay script goes into the bridge world and is added before the page script; both run at
    // document start.
    add_local_script(main.content, o.relay_script, world.c_str(), o.local_pattern);
    add_local_script(main.content, o.page_script, nullptr, o.local_pattern);

    main.view = make_view(s, o, main.content);
    g_object_unref(main.content);  // the view holds it
    // Painted before the view is added, so the first frame already shows the chosen colour instead
    // of the default.
    if (s.background_color) paint_background(window, main.view, *s.background_color);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main.view));
    return main;
}

void show_main_window(const MainWindow& main, const context::WindowSettings& s) {
    // Maximize and fullscreen are requested before the window is shown, so it maps in that state;
    // this happens even when the window is hidden.
    if (s.maximized) gtk_window_maximize(main.window);
    if (s.fullscreen) gtk_window_fullscreen(main.window);
    // A hidden window is built and loading, but nothing is shown or focused.
    if (!s.visible) return;
    gtk_widget_show_all(GTK_WIDGET(main.window));
    if (s.focus) {
        gtk_window_present(main.window);
        // Presenting raises the window; the view then takes keyboard focus, so key presses go to
        // the page.
        gtk_widget_grab_focus(GTK_WIDGET(main.view));
    }
}

}  // namespace tandrel::shell::gtk
