#pragma once

// The shell's own names for its built-in commands and those of its two plugins.
//
// A name is "shell:<group>|<operation>", e.g. "shell:window|inner_size",
// "shell:opener|open_url", "shell:global_hotkey|register". Any name without the prefix is an
// application command. The catalogue lists every operation the shell knows, granted or not;
// the grants decide which the page may call.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tandrel::shell {

inline constexpr std::string_view kCommandPrefix = "shell:";
// Hands channel data to the page; internal to the shell and never checked.
inline constexpr std::string_view kChannelCommand = "shell:channel|fetch";

enum class CommandGroup : std::uint8_t {
    App,  // application information
    Event,
    Image,
    Menu,
    Path,
    Resources,
    Tray,
    Webview,
    Window,
    Opener,        // URL-opener plugin
    GlobalHotkey,  // global hot-key plugin
};
inline constexpr std::size_t kCommandGroupCount = 11;

struct CatalogueEntry {
    CommandGroup group;
    std::string_view operation;
    bool in_default_set;  // part of the group's default permission set
};

// Every operation of every group, grouped, in a stable order.
std::span<const CatalogueEntry> command_catalogue();

// "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window",
// "opener", "global_hotkey".
std::string_view group_name(CommandGroup group);
std::optional<CommandGroup> group_from_name(std::string_view name);

// "shell:<group>|<operation>".
std::string command_name(CommandGroup group, std::string_view operation);
std::string command_name(const CatalogueEntry& entry);

// True for names that carry the shell's prefix (built-in or plugin, known or not).
bool is_shell_command(std::string_view name);

// A shell command name split into its known group and its operation; nullopt for names
// without the prefix, without "|", or of an unknown group. The operation is not checked.
struct CommandName {
    CommandGroup group;
    std::string_view operation;
};
std::optional<CommandName> split_command_name(std::string_view name);

// The catalogue entry of a name, or nullptr.
const CatalogueEntry* find_command(std::string_view name);

}  // namespace tandrel::shell
