/*
 * Answers the page's window and webview queries from live GTK and GDK state. window_command tries
 * the geometry and flag tables first; each returns nullopt for an op it does not own, so the next
 * table gets a turn. Title, theme, cursor and monitor ops follow, and anything left is
 * command-not-found. Lengths leave GDK in logical units and reach the page multiplied by the
 * widget's scale factor. The webview ops read the view's allocation, or open and close its
 * inspector.
 */
#include <gtk/gtk.h>

#include <string>

#include "shell/builtin_args.h"
#include "shell/gtk/builtin_env.h"
#include "shell/window_json.h"

namespace tandrel::shell::gtk {

namespace {

// Monitor geometry in physical pixels, as the page expects it.
std::optional<MonitorInfo> monitor_info(GdkMonitor* m) {
    if (!m) return std::nullopt;
    // The scale is an integer per monitor; with scale 2, a 1920-wide logical monitor is reported
    // as 3840 physical pixels.
    double scale = gdk_monitor_get_scale_factor(m);
    GdkRectangle g, w;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &w);
    MonitorInfo info;
    if (const char* model = gdk_monitor_get_model(m)) info.name = model;
    info.bounds = {g.x * scale, g.y * scale, g.width * scale, g.height * scale};
    // The work area is the monitor minus panels and docks, scaled the same way as bounds.
    info.work_area = {w.x * scale, w.y * scale, w.width * scale, w.height * scale};
    info.scale_factor = scale;
    return info;
}

struct Geometry {
    int scale = 1;
    GdkRectangle inner{};  // client area, logical
    GdkRectangle outer{};  // with the frame, logical
};

// Reads the window's geometry as GDK has it; before the window is realized, both rectangles stay
// zero and only the scale is filled in.
Geometry geometry(GtkWindow* window) {
    Geometry g;
    GtkWidget* widget = GTK_WIDGET(window);
    g.scale = gtk_widget_get_scale_factor(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk) return g;
    // Inner origin is the client area's corner in root-window coordinates; outer takes in the
    // window manager's frame.
    gdk_window_get_origin(gdk, &g.inner.x, &g.inner.y);
    g.inner.width = gdk_window_get_width(gdk);
    g.inner.height = gdk_window_get_height(gdk);
    gdk_window_get_frame_extents(gdk, &g.outer);
    return g;
}

GdkWindowState window_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // An unrealized window has no GdkWindow, so every state flag reads as off.
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

std::optional<json::Value> flag_query(const BuiltinEnv& env, std::string_view op) {
    GtkWindow* w = env.window.window;
    GdkWindowState s = window_state(w);
    if (op == "is_fullscreen") return json::Value((s & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    if (op == "is_minimized") return json::Value((s & GDK_WINDOW_STATE_ICONIFIED) != 0);
    if (op == "is_maximized") return json::Value((s & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    if (op == "is_focused") return json::Value(gtk_window_is_active(w) != FALSE);
    if (op == "is_decorated") return json::Value(gtk_window_get_decorated(w) != FALSE);
    if (op == "is_resizable") return json::Value(gtk_window_get_resizable(w) != FALSE);
    // Maximizable only when the window can be resized and the app settings allow it; minimizable
    // below comes from the settings alone, since GTK keeps no such flag.
    if (op == "is_maximizable") {
        return json::Value(gtk_window_get_resizable(w) && env.context.main_window().maximizable);
    }
    if (op == "is_minimizable") return json::Value(env.context.main_window().minimizable);
    if (op == "is_closable") return json::Value(gtk_window_get_deletable(w) != FALSE);
    if (op == "is_visible") return json::Value(gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE);
    if (op == "is_enabled") return json::Value(gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE);
    // Nullopt tells window_command this op is not a flag query.
    if (op == "is_always_on_top") return json::Value((s & GDK_WINDOW_STATE_ABOVE) != 0);
    return std::nullopt;
}

std::optional<json::Value> geometry_query(const BuiltinEnv& env, std::string_view op) {
    Geometry g = geometry(env.window.window);
    double s = g.scale;
    if (op == "scale_factor") return json::Value::f64(s);
    // Logical coordinates times the integer scale: origin (100, 50) at scale 2 is reported as
    // (200, 100).
    if (op == "inner_position") return position_json(g.inner.x * s, g.inner.y * s);
    if (op == "outer_position") return position_json(g.outer.x * s, g.outer.y * s);
    if (op == "inner_size") return size_json(g.inner.width * s, g.inner.height * s);
    if (op == "outer_size") return size_json(g.outer.width * s, g.outer.height * s);
    return std::nullopt;
}

std::string theme() {
    gboolean dark = FALSE;
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                 "gtk-theme-name", &name, nullptr);
    // Dark when the app prefers a dark theme or the theme name ends in "-dark", as in
    // "Adwaita-dark"; any other name reads as light.
    bool is_dark = dark || (name && g_str_has_suffix(name, "-dark"));
    g_free(name);
    return is_dark ? "dark" : "light";
}

BuiltinResult cursor_position(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    // Passing nullptr for the screen asks only for coordinates; the position is on the pointer's
    // screen in logical units, scaled below like the window geometry.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    return position_json(x * scale, y * scale);
}

BuiltinResult monitor_query(const BuiltinEnv& env, std::string_view op, const Request& req) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(env.window.window));
    if (op == "primary_monitor")
        return monitor_json(monitor_info(gdk_display_get_primary_monitor(display)));
    if (op == "current_monitor") {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(env.window.window));
        // Null JSON when the window is not realized, because GDK can only locate a monitor for a
        // realized window.
        return gdk ? monitor_json(monitor_info(gdk_display_get_monitor_at_window(display, gdk)))
                   : json::Value();
    }
    if (op == "monitor_from_point") {
        // A missing or non-numeric argument answers with arg_number's error; nothing is looked up.
        auto x = arg_number(req, "x");
        if (!x) return std::move(x).take_error();
        auto y = arg_number(req, "y");
        if (!y) return std::move(y).take_error();
        return monitor_json(monitor_info(
            gdk_display_get_monitor_at_point(display, static_cast<int>(*x), static_cast<int>(*y))));
    }
    // Only available_monitors reaches here, because window_command forwards just the four monitor
    // ops.
    json::Array all;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        all.push_back(monitor_json(monitor_info(gdk_display_get_monitor(display, i))));
    }
    return json::Value(std::move(all));
}

}  // namespace

BuiltinResult window_command(BuiltinEnv& env, std::string_view op, const Request& req) {
    if (auto v = geometry_query(env, op)) return std::move(*v);
    if (auto v = flag_query(env, op)) return std::move(*v);
    if (op == "title") {
        const char* title = gtk_window_get_title(env.window.window);
        return json::Value(title ? title : "");
    }
    if (op == "theme") return json::Value(theme());
    if (op == "cursor_position") return cursor_position(env.window.window);
    if (op == "current_monitor" || op == "primary_monitor" || op == "monitor_from_point" ||
        op == "available_monitors") {
        return monitor_query(env, op, req);
    }
    if (op == "internal_toggle_maximize") {
        GtkWindow* w = env.window.window;
        // A window that cannot be resized is neither maximized nor restored; the page still gets a
        // null answer.
        if (!gtk_window_get_resizable(w)) return json::Value();
        if (window_state(w) & GDK_WINDOW_STATE_MAXIMIZED) {
            gtk_window_unmaximize(w);
        } else {
            gtk_window_maximize(w);
        }
        return json::Value();
    }
    // The error names the full request, not just the op.
    return err(command_not_found(req.name()));
}

BuiltinResult webview_command(BuiltinEnv& env, std::string_view op, const Request& req) {
    GtkWidget* view = GTK_WIDGET(env.window.view);
    int scale = gtk_widget_get_scale_factor(view);
    GtkAllocation a;
    // The allocation is relative to the view's parent, so in this single-view window it is
    // normally the client-area origin.
    gtk_widget_get_allocation(view, &a);
    if (op == "position") return position_json(a.x * scale, a.y * scale);
    if (op == "size") return size_json(a.width * scale, a.height * scale);
    if (op == "toggle_devtools") {
        WebKitSettings* settings = webkit_web_view_get_settings(env.window.view);
        // Developer extras are switched on first, since the inspector does not work with them off,
        // even when the window settings turned devtools off.
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(env.window.view);
        // The inspector has a web view only while it is shown, so the same op toggles it open and
        // closed.
        if (webkit_web_inspector_get_web_view(inspector)) {
            webkit_web_inspector_close(inspector);
        } else {
            webkit_web_inspector_show(inspector);
        }
        return json::Value();
    }
    return err(command_not_found(req.name()));
}

}  // namespace tandrel::shell::gtk
