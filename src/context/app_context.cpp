/*
 * Builds the fixed application context from compiled-in constants: the product name, version and
 * identifier, one main window, the development server URL and the packaging icon paths. Constants
 * that must parse go through or_die, so any failure ends the process before a context exists. It
 * also finds embedded asset files by path and turns a window's page into the URL the shell opens,
 * relative to the development server.
 */
#include "context/app_context.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "context/default_icon.h"

namespace tandrel::context {

namespace {

constexpr std::string_view kProductName = "Tandrel";
constexpr std::string_view kVersion = "0.4.1";
constexpr std::string_view kIdentifier = "dev.tandrel.app";
constexpr std::string_view kShortName = "tandrel";
constexpr std::string_view kFrontendDist = "../dist";
constexpr std::string_view kPackagingIcons[] = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
    "icons/icon.icns", "icons/icon.ico",
};

// A compiled-in constant that does not parse leaves nothing sound to hand the shell.
template <class T>
T or_die(Result<T> r, const char* what) {
    // std::_Exit ends the process at once, without running atexit handlers or static destructors;
    // 101 is the status that build_app_context documents.
    if (!r) {
        std::fprintf(stderr, "[tandrel] application context: %s: %s\n", what, r.error().c_str());
        std::_Exit(101);
    }
    return std::move(r).value();
}

WindowSettings main_window() {
    WindowSettings w;
    w.label = "main";
    w.page = {WindowPage::Kind::App, "index.html"};
    w.title = kProductName;
    w.inner_size = {1100, 740};
    w.min_inner_size = LogicalSize{880, 600};
    w.background_color = Rgba{10, 10, 10, 255};
    return w;
}

AppDescription description() {
    AppDescription d;
    d.product_name = kProductName;
    d.version = kVersion;
    d.identifier = kIdentifier;
    d.windows.push_back(main_window());
    d.dev_server_url = or_die(parse_url(DEV_SERVER_URL), "development server url");
    d.frontend_dist = kFrontendDist;
    d.icons.assign(std::begin(kPackagingIcons), std::end(kPackagingIcons));
    return d;
}

// The folder of this file when it was compiled: where the description comes from.
std::string description_folder() {
    auto folder = std::filesystem::path(__FILE__).parent_path().lexically_normal();
    // A Windows build made on a POSIX machine names the folder without a drive; Windows sees
    // that machine's root through Wine as drive Z:.
    if constexpr (std::filesystem::path::preferred_separator == '\\') {
        // For example, the rooted but driveless \src\context becomes Z:\src\context.
        if (!folder.has_root_name() && folder.has_root_directory()) folder = "Z:" / folder;
    }
    return folder.string();
}

}  // namespace

const std::vector<std::uint8_t>* EmbeddedAssets::find(std::string_view path) const {
    // Every leading slash is stripped, so "//index.html" finds the key "index.html"; the
    // transparent comparator lets a string_view be looked up without building a string.
    while (path.starts_with('/'))
        path.remove_prefix(1);
    auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
}

AppContext build_app_context(EmbeddedAssets assets) {
    AppContext ctx;
    ctx.description = description();
    ctx.assets = std::move(assets);
    ctx.package = {std::string(kProductName), or_die(parse_semver(kVersion), "package version"),
                   kShortName};
    ctx.permissions = {resolve_permission_grants(), shell::command_catalogue()};
    ctx.default_window_icon = {kDefaultWindowIcon, kDefaultWindowIconSize, kDefaultWindowIconSize};
    ctx.description_folder = description_folder();
    return ctx;
}

std::string page_url(const AppDescription& description, const WindowSettings& window) {
    const std::string& page = window.page.value;
    if (window.page.kind == WindowPage::Kind::External) return page;
    if (page == "index.html") return description.dev_server_url.to_string();
    Url url = description.dev_server_url;
    url.query.clear();
    url.fragment.clear();
    if (page.starts_with('/')) {
        url.path = page;
    } else {
        // With the server path "/" and the page "settings.html", rfind gives 0 and the result is
        // "/settings.html". A path with no slash makes rfind return npos, and npos + 1 wraps to 0,
        // leaving the page alone.
        url.path = url.path.substr(0, url.path.rfind('/') + 1) + page;
    }
    return url.to_string();
}

}  // namespace tandrel::context
