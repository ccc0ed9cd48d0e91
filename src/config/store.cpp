#include "config/store.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/known_folder.h"
#include "platform/path_text.h"

namespace tandrel::config {

namespace fs = std::filesystem;

fs::path config_dir() {
    return platform::roaming_app_data().value_or(fs::path(".")) / "Tandrel";
}

fs::path config_path() {
    return config_dir() / "shortcuts.json";
}

Result<AppConfig> load_config_from_disk() {
    const fs::path path = config_path();
    if (!platform::has_attributes(path)) return AppConfig::defaults();
    auto text = platform::read_text(path);
    if (!text) return err("read " + platform::path_text(path) + ": " + text.error());
    auto config = AppConfig::from_json_text(*text);
    if (!config) return err("parse: " + config.error());
    migrate_config(*config);
    return config;
}

void migrate_config(AppConfig& c) {
    if (c.profiles.empty()) {
        c.profiles.push_back(Profile{"default", "Default", c.shortcuts});
        c.active_profile_id = "default";
    }
    auto is_active = [&](const Profile& p) { return p.id == c.active_profile_id; };
    auto active = std::find_if(c.profiles.begin(), c.profiles.end(), is_active);
    if (active == c.profiles.end()) {
        c.active_profile_id = c.profiles.front().id;
        active = c.profiles.begin();
    }
    c.shortcuts = active->shortcuts;
}

Status save_config_to_disk(const AppConfig& config) {
    const fs::path dir = config_dir();
    if (Status s = platform::create_dirs(dir); !s) {
        return err("mkdir " + platform::path_text(dir) + ": " + s.error());
    }
    const fs::path path = config_path();
    const std::string text = config.to_json(json::Layout::Indented);
    fs::path tmp = path;
    tmp.replace_extension("json.tmp");
    // Flushed before the rename and owner-only: the file holds the API key, and a crash right
    // after the rename must not leave an empty configuration behind.
    if (Status s = platform::write_file(tmp, text, {.owner_only = true, .sync = true}); !s) {
        return err("write " + platform::path_text(tmp) + ": " + s.error());
    }
    if (Status s = platform::rename_over(tmp, path); !s) return err("rename: " + s.error());
    (void)platform::sync_dir(dir);  // durability only: the rename itself has succeeded
    return {};
}

Result<std::string> export_profile(std::string_view path, Guarded<AppConfig>& state) {
    auto written = state.with([&](AppConfig& current) -> Result<std::string> {
        AppConfig copy = current;
        if (copy.ai_config) copy.ai_config->api_key.clear();
        const std::string text = copy.to_json(json::Layout::Indented);
        const fs::path target(path);
        if (Status s = platform::create_dirs(target.parent_path()); !s) {
            return std::move(s).take_error();
        }
        // Through a file beside the target, so a failed export leaves no partial file there.
        if (Status s = platform::replace_file(target, text); !s) return std::move(s).take_error();
        return platform::path_text(target);
    });
    if (!written) return std::move(written).take_error();
    return std::move(*written);
}

Result<AppConfig> import_profile(std::string_view path) {
    auto text = platform::read_text(fs::path(path));
    if (!text) return std::move(text).take_error();
    return AppConfig::from_json_text(*text);
}

}  // namespace tandrel::config
