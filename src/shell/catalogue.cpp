/*
 * Holds the fixed table of every shell command, marking which ones belong to each group's default
 * permission set. It also converts between groups, group names and full command names. Full names
 * are built as prefix, group name, bar and operation. split_command_name reverses that for known
 * groups, and find_command goes on to look the pair up in the table. group_name and
 * group_from_name both rest on kGroupNames listing the names in the enum's order.
 */
#include "shell/catalogue.h"

#include <array>

namespace tandrel::shell {

namespace {

using G = CommandGroup;
// Names for the in_default_set flag, so each row reads as default or extra.
constexpr bool kDefault = true;
constexpr bool kExtra = false;

// clang-format off
constexpr CatalogueEntry kCatalogue[] = {
    // Application information.
    {G::App, "name", kDefault},
    {G::App, "version", kDefault},
    {G::App, "shell_version", kDefault},
    {G::App, "identifier", kDefault},
    {G::App, "package_type", kDefault},
    {G::App, "supports_multiple_windows", kDefault},
    {G::App, "register_listener", kDefault},
    {G::App, "remove_listener", kDefault},
    {G::App, "hide", kExtra},
    {G::App, "show", kExtra},
    {G::App, "default_window_icon", kExtra},
    {G::App, "list_data_stores", kExtra},
    {G::App, "remove_data_store", kExtra},
    {G::App, "set_theme", kExtra},
    {G::App, "set_dock_visibility", kExtra},

    {G::Event, "listen", kDefault},
    {G::Event, "unlisten", kDefault},
    {G::Event, "emit", kDefault},
    {G::Event, "emit_to", kDefault},

    {G::Image, "new", kDefault},
    {G::Image, "from_bytes", kDefault},
    {G::Image, "from_path", kDefault},
    {G::Image, "rgba", kDefault},
    {G::Image, "size", kDefault},

    {G::Menu, "new", kDefault},
    {G::Menu, "create_default", kDefault},
    {G::Menu, "append", kDefault},
    {G::Menu, "prepend", kDefault},
    {G::Menu, "insert", kDefault},
    {G::Menu, "remove", kDefault},
    {G::Menu, "remove_at", kDefault},
    {G::Menu, "items", kDefault},
    {G::Menu, "get", kDefault},
    {G::Menu, "popup", kDefault},
    {G::Menu, "set_as_app_menu", kDefault},
    {G::Menu, "set_as_window_menu", kDefault},
    {G::Menu, "set_as_mac_window_menu", kDefault},
    {G::Menu, "set_as_mac_help_menu", kDefault},
    {G::Menu, "text", kDefault},
    {G::Menu, "set_text", kDefault},
    {G::Menu, "is_enabled", kDefault},
    {G::Menu, "set_enabled", kDefault},
    {G::Menu, "is_checked", kDefault},
    {G::Menu, "set_checked", kDefault},
    {G::Menu, "set_accelerator", kDefault},
    {G::Menu, "set_icon", kDefault},

    {G::Path, "resolve_directory", kDefault},
    {G::Path, "resolve", kDefault},
    {G::Path, "normalize", kDefault},
    {G::Path, "join", kDefault},
    {G::Path, "dirname", kDefault},
    {G::Path, "extname", kDefault},
    {G::Path, "basename", kDefault},
    {G::Path, "is_absolute", kDefault},

    {G::Resources, "close", kDefault},

    {G::Tray, "new", kDefault},
    {G::Tray, "get_by_id", kDefault},
    {G::Tray, "remove_by_id", kDefault},
    {G::Tray, "set_icon", kDefault},
    {G::Tray, "set_icon_as_template", kDefault},
    {G::Tray, "set_icon_with_as_template", kDefault},
    {G::Tray, "set_menu", kDefault},
    {G::Tray, "set_show_menu_on_left_click", kDefault},
    {G::Tray, "set_temp_dir_path", kDefault},
    {G::Tray, "set_title", kDefault},
    {G::Tray, "set_tooltip", kDefault},
    {G::Tray, "set_visible", kDefault},

    // Webviews: read-only, plus the developer tools.
    {G::Webview, "list", kDefault},
    {G::Webview, "position", kDefault},
    {G::Webview, "size", kDefault},
    {G::Webview, "toggle_devtools", kDefault},
    {G::Webview, "create", kExtra},
    {G::Webview, "create_window", kExtra},
    {G::Webview, "close", kExtra},
    {G::Webview, "show", kExtra},
    {G::Webview, "hide", kExtra},
    {G::Webview, "set_position", kExtra},
    {G::Webview, "set_size", kExtra},
    {G::Webview, "set_focus", kExtra},
    {G::Webview, "set_zoom", kExtra},
    {G::Webview, "set_background_color", kExtra},
    {G::Webview, "set_auto_resize", kExtra},
    {G::Webview, "reparent", kExtra},
    {G::Webview, "print", kExtra},
    {G::Webview, "clear_all_browsing_data", kExtra},

    // Windows: read-only, plus the built-in maximise toggle of drag regions.
    {G::Window, "list", kDefault},
    {G::Window, "scale_factor", kDefault},
    {G::Window, "inner_position", kDefault},
    {G::Window, "outer_position", kDefault},
    {G::Window, "inner_size", kDefault},
    {G::Window, "outer_size", kDefault},
    {G::Window, "is_fullscreen", kDefault},
    {G::Window, "is_minimized", kDefault},
    {G::Window, "is_maximized", kDefault},
    {G::Window, "is_focused", kDefault},
    {G::Window, "is_decorated", kDefault},
    {G::Window, "is_resizable", kDefault},
    {G::Window, "is_maximizable", kDefault},
    {G::Window, "is_minimizable", kDefault},
    {G::Window, "is_closable", kDefault},
    {G::Window, "is_visible", kDefault},
    {G::Window, "is_enabled", kDefault},
    {G::Window, "is_always_on_top", kDefault},
    {G::Window, "title", kDefault},
    {G::Window, "current_monitor", kDefault},
    {G::Window, "primary_monitor", kDefault},
    {G::Window, "monitor_from_point", kDefault},
    {G::Window, "available_monitors", kDefault},
    {G::Window, "cursor_position", kDefault},
    {G::Window, "theme", kDefault},
    {G::Window, "activity_name", kDefault},
    {G::Window, "scene_identifier", kDefault},
    {G::Window, "internal_toggle_maximize", kDefault},
    {G::Window, "create", kExtra},
    {G::Window, "close", kExtra},
    {G::Window, "destroy", kExtra},
    {G::Window, "show", kExtra},
    {G::Window, "hide", kExtra},
    {G::Window, "center", kExtra},
    {G::Window, "maximize", kExtra},
    {G::Window, "unmaximize", kExtra},
    {G::Window, "minimize", kExtra},
    {G::Window, "unminimize", kExtra},
    {G::Window, "toggle_maximize", kExtra},
    {G::Window, "set_size", kExtra},
    {G::Window, "set_min_size", kExtra},
    {G::Window, "set_max_size", kExtra},
    {G::Window, "set_size_constraints", kExtra},
    {G::Window, "set_position", kExtra},
    {G::Window, "set_title", kExtra},
    {G::Window, "set_focus", kExtra},
    {G::Window, "set_focusable", kExtra},
    {G::Window, "set_enabled", kExtra},
    {G::Window, "set_fullscreen", kExtra},
    {G::Window, "set_simple_fullscreen", kExtra},
    {G::Window, "set_decorations", kExtra},
    {G::Window, "set_shadow", kExtra},
    {G::Window, "set_effects", kExtra},
    {G::Window, "set_title_bar_style", kExtra},
    {G::Window, "set_background_color", kExtra},
    {G::Window, "set_icon", kExtra},
    {G::Window, "set_overlay_icon", kExtra},
    {G::Window, "set_theme", kExtra},
    {G::Window, "set_badge_count", kExtra},
    {G::Window, "set_badge_label", kExtra},
    {G::Window, "set_progress_bar", kExtra},
    {G::Window, "set_always_on_top", kExtra},
    {G::Window, "set_always_on_bottom", kExtra},
    {G::Window, "set_visible_on_all_workspaces", kExtra},
    {G::Window, "set_skip_taskbar", kExtra},
    {G::Window, "set_content_protected", kExtra},
    {G::Window, "set_resizable", kExtra},
    {G::Window, "set_maximizable", kExtra},
    {G::Window, "set_minimizable", kExtra},
    {G::Window, "set_closable", kExtra},
    {G::Window, "set_cursor_grab", kExtra},
    {G::Window, "set_cursor_icon", kExtra},
    {G::Window, "set_cursor_position", kExtra},
    {G::Window, "set_cursor_visible", kExtra},
    {G::Window, "set_ignore_cursor_events", kExtra},
    {G::Window, "start_dragging", kExtra},
    {G::Window, "start_resize_dragging", kExtra},
    {G::Window, "request_user_attention", kExtra},

    {G::Opener, "open_url", kDefault},
    {G::Opener, "reveal_item_in_dir", kDefault},
    {G::Opener, "open_path", kExtra},

    // The hot-key plugin's default set is empty; the application grants these one by one.
    {G::GlobalHotkey, "register", kExtra},
    {G::GlobalHotkey, "unregister", kExtra},
    {G::GlobalHotkey, "unregister_all", kExtra},
    {G::GlobalHotkey, "is_registered", kExtra},
    {G::GlobalHotkey, "register_all", kExtra},
};
// clang-format on

constexpr std::array<std::string_view, kCommandGroupCount> kGroupNames = {
    "app",  "event",   "image",  "menu",   "path",          "resources",
    "tray", "webview", "window", "opener", "global_hotkey",
};

}  // namespace

// The span views the static table, so the entries and their operation views stay valid for the
// whole program; its order is the table's, grouped by CommandGroup.
std::span<const CatalogueEntry> command_catalogue() {
    return kCatalogue;
}

// The enumerator's value is the index, so group must be one of the enumerators. Example: Window
// has value 8 and reads "window". The array's length is fixed by kCommandGroupCount, so a name
// missing from the initialiser would read as empty.
std::string_view group_name(CommandGroup group) {
    return kGroupNames[static_cast<std::size_t>(group)];
}

std::optional<CommandGroup> group_from_name(std::string_view name) {
    // A linear, case-sensitive search of the eleven names, whose index is cast back to the
    // enumerator as the inverse of group_name; "Window" or an empty name matches nothing.
    for (std::size_t i = 0; i < kGroupNames.size(); ++i) {
        if (kGroupNames[i] == name) return static_cast<CommandGroup>(i);
    }
    return std::nullopt;
}

std::string command_name(CommandGroup group, std::string_view operation) {
    // Example: Window and "inner_size" build "shell:window|inner_size"; the operation is appended
    // as given, unchecked against the table.
    std::string name(kCommandPrefix);
    name += group_name(group);
    name += '|';
    name += operation;
    return name;
}

std::string command_name(const CatalogueEntry& entry) {
    // Same text as the two-argument form, built from the entry's group and operation.
    return command_name(entry.group, entry.operation);
}

bool is_shell_command(std::string_view name) {
    // Only the prefix is tested, so "shell:channel|fetch" and names of unknown groups count as
    // shell commands too.
    return name.starts_with(kCommandPrefix);
}

std::optional<CommandName> split_command_name(std::string_view name) {
    if (!is_shell_command(name)) return std::nullopt;
    // remove_prefix changes only this local view, not the caller's text.
    name.remove_prefix(kCommandPrefix.size());
    // The first bar ends the group name, and everything after it, including further bars or
    // nothing at all, is the operation; "shell:window" has no bar and gives nullopt.
    auto bar = name.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    // "shell:channel|fetch" stops here, as channel is not one of the group names.
    auto group = group_from_name(name.substr(0, bar));
    if (!group) return std::nullopt;
    // The operation is a view into name, so the caller's text must outlive the result.
    return CommandName{*group, name.substr(bar + 1)};
}

const CatalogueEntry* find_command(std::string_view name) {
    // Operation names repeat across groups, such as "new" for image, menu and tray, so both parts
    // must match.
    auto parts = split_command_name(name);
    if (!parts) return nullptr;
    // A linear scan in table order; the pointer is into the static table and needs no freeing.
    for (const auto& e : kCatalogue) {
        if (e.group == parts->group && e.operation == parts->operation) return &e;
    }
    // Known groups with an operation the table lacks, such as "shell:window|fly", end here.
    return nullptr;
}

}  // namespace tandrel::shell
