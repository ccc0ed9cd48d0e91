#pragma once

// The compiled-in description of the application that the shell needs at start-up.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/permission_grants.h"
#include "context/semver.h"
#include "context/url.h"
#include "context/window_settings.h"
#include "json/value.h"
#include "shell/catalogue.h"

namespace tandrel::context {

// Where the window's page is served from while developing; the only UI source.
inline constexpr std::string_view DEV_SERVER_URL = "http://127.0.0.1:1420/";
// The shell's own scheme for pages it serves itself; such pages count as local.
inline constexpr std::string_view kAppScheme = "tandrel";

// Web UI files compiled into the program; this host embeds none, so every lookup misses.
struct EmbeddedAssets {
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;  // by path, no "/"
    std::vector<std::string> global_hashes;  // CSP hashes for every page
    std::map<std::string, std::vector<std::string>, std::less<>> page_hashes;

    // The file at path ("/index.html" and "index.html" alike), or nullptr.
    const std::vector<std::uint8_t>* find(std::string_view path) const;

    bool operator==(const EmbeddedAssets&) const = default;
};

// Packaging details; all empty here.
struct Bundle {
    std::optional<std::string> publisher;
    std::optional<std::string> category;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::vector<std::string> resources;
    std::vector<std::string> external_bin;
    std::vector<std::string> file_associations;
    std::map<std::string, std::string> platform_settings;  // per-platform, shell defaults
    bool operator==(const Bundle&) const = default;
};

// Who the application is, its window and where its page comes from.
struct AppDescription {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowSettings> windows;
    Url dev_server_url;
    std::string frontend_dist;                   // the built web UI, for packaging only
    std::vector<std::string> icons;              // packaging icon paths, in order
    std::map<std::string, json::Value> plugins;  // plugin name -> settings
    std::optional<std::string> csp;
    std::vector<std::string> capabilities;
    std::vector<std::string> asset_protocol_scope;
    std::optional<std::string> tray_icon;
    Bundle bundle;

    bool operator==(const AppDescription&) const = default;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string_view short_name;  // static data

    bool operator==(const PackageInfo&) const = default;
};

// An RGBA image, rows top to bottom; the pixels are static data, not owned.
struct IconRef {
    const std::uint8_t* rgba = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::span<const std::uint8_t> bytes() const { return {rgba, std::size_t{width} * height * 4}; }
    bool operator==(const IconRef&) const = default;
};

// The web UI permissions, with the shell's catalogue they were resolved from.
struct Permissions {
    PermissionGrants grants;
    std::span<const shell::CatalogueEntry> catalogue;

    bool operator==(const Permissions& o) const {
        return grants == o.grants && catalogue.data() == o.catalogue.data() &&
               catalogue.size() == o.catalogue.size();
    }
};

// The immutable application description handed to the shell once at start-up.
struct AppContext {
    AppDescription description;
    std::string description_folder;  // absolute, on the build machine
    EmbeddedAssets assets;
    IconRef default_window_icon;
    PackageInfo package;
    Permissions permissions;

    const WindowSettings& main_window() const { return description.windows.front(); }

    bool operator==(const AppContext&) const = default;
};

// Builds the context from constants only. Runs once, on a thread of its own. When a
// compiled-in constant does not parse (it cannot, as given) it writes one line to standard
// error and ends the process with status 101: no partial context ever reaches the shell.
AppContext build_app_context(EmbeddedAssets assets);

// The URL the shell opens for a window: the development server itself for "index.html",
// another application page joined onto it, an external page as it is.
std::string page_url(const AppDescription& description, const WindowSettings& window);

}  // namespace tandrel::context
