#include "config/store.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/known_folder.h"
#include "platform/path_text.h"

namespace tandrel::config {

namespace fs = std::filesystem;

namespace {

// Threads of this process save one at a time; the lock file does the same across processes.
std::mutex save_mutex;

// A configuration file that start-up found but could not read; the first save keeps it under
// another name before replacing it, so a file of a newer version is never lost. Behind
// save_mutex.
std::optional<fs::path> unreadable;

void note_unreadable(const fs::path& path) {
    std::lock_guard guard(save_mutex);
    unreadable = path;
}

// The cause when the file at `path` is there and does not read as a configuration. A folder there
// is no file to keep: the save's rename refuses it as before.
std::optional<std::string> unreadable_cause(const fs::path& path) {
    std::error_code ec;
    if (!platform::has_attributes(path) || fs::is_directory(path, ec)) return std::nullopt;
    auto text = platform::read_text(path);
    if (!text) return "read " + platform::path_text(path) + ": " + text.error();
    auto config = AppConfig::from_json_text(*text);
    if (!config) return "parse: " + config.error();
    return std::nullopt;
}

// Gives the unreadable file at `target` the first free name of "{name}.unreadable",
// "{name}.unreadable-2", ... and says so on standard error.
Status keep_unreadable(const fs::path& target, const std::string& cause) {
    for (int n = 1; n <= 100; ++n) {
        fs::path kept = target;
        kept += n == 1 ? ".unreadable" : ".unreadable-" + std::to_string(n);
        auto added = platform::add_name(target, kept);
        if (!added) return err("keep " + platform::path_text(kept) + ": " + added.error());
        if (*added) {
            const std::string line = "[tandrel] the configuration file did not read (" + cause +
                                     "); kept it as " + platform::path_text(kept) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
            return {};
        }
    }
    return err("keep " + platform::path_text(target) + ": no free name");
}

// Called under save_mutex and the lock file, before the configuration file is replaced.
Status keep_if_unreadable(const fs::path& path, const fs::path& target) {
    if (unreadable != path) return {};
    if (auto cause = unreadable_cause(target)) {
        if (Status s = keep_unreadable(target, *cause); !s) return s;
    }
    unreadable.reset();
    return {};
}

// The text goes to the file piece by piece as it is made: no growing copy of the whole text
// in memory, and a save costs in step with its size.
constexpr std::size_t kPiece = 1 << 20;

class FileSink final : public json::Sink {
public:
    explicit FileSink(platform::FileWriter& file) : file_(file) {}
    void put(std::string_view bytes) override { file_.append(bytes); }

private:
    platform::FileWriter& file_;
};

Status write_indented(const fs::path& path, const AppConfig& config) {
    auto file = platform::FileWriter::create(path, {.owner_only = true, .sync = true});
    if (!file) return std::move(file).take_error();
    FileSink sink(*file);
    json::Writer writer(json::Layout::Indented, sink, kPiece);
    config.to_json(writer);
    writer.flush();
    return file->finish();
}

}  // namespace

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
    if (!text) {
        note_unreadable(path);
        return err("read " + platform::path_text(path) + ": " + text.error());
    }
    auto config = AppConfig::from_json_text(*text);
    if (!config) {
        note_unreadable(path);
        return err("parse: " + config.error());
    }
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

    std::lock_guard guard(save_mutex);
    // Around write, flush and rename, so two instances never share the temporary file.
    const fs::path lock_path = dir / "shortcuts.json.lock";
    auto lock = platform::lock_file(lock_path);
    if (!lock) return err("lock " + platform::path_text(lock_path) + ": " + lock.error());
    // A link at the file's place (dotfiles kept elsewhere) is written through: the file it names
    // is replaced, beside itself.
    auto target = platform::final_target(path);
    if (!target) return err("write " + platform::path_text(path) + ": " + target.error());
    fs::path tmp = *target;
    tmp += ".tmp";
    // Flushed before the rename and owner-only: the file holds the API key, and a crash right
    // after the rename must not leave an empty configuration behind.
    if (Status s = write_indented(tmp, config); !s) {
        return err("write " + platform::path_text(tmp) + ": " + s.error());
    }
    if (Status s = keep_if_unreadable(path, *target); !s) return s;
    if (Status s = platform::rename_over(tmp, *target); !s) return err("rename: " + s.error());
    (void)platform::sync_dir(target->parent_path());  // durability only: the rename succeeded
    return {};
}

Result<std::string> export_profile(std::string_view path, Guarded<AppConfig>& state) {
    auto target = platform::path_from_text(path);
    if (!target) return std::move(target).take_error();
    auto written = state.with([&](AppConfig& current) -> Result<std::string> {
        AppConfig copy = current;
        if (copy.ai_config) copy.ai_config->api_key.clear();
        const std::string text = copy.to_json(json::Layout::Indented);
        // A path that names a folder ("dir/") cannot be written; nothing is created for it.
        const fs::path name = target->filename();
        if (!name.empty() && name != "." && name != "..") {
            if (Status s = platform::create_dirs(target->parent_path()); !s) {
                return std::move(s).take_error();
            }
        }
        if (Status s = platform::replace_file(*target, text); !s) return std::move(s).take_error();
        return platform::path_text(*target);
    });
    if (!written) return std::move(written).take_error();
    return std::move(*written);
}

Result<AppConfig> import_profile(std::string_view path) {
    auto file = platform::path_from_text(path);
    if (!file) return std::move(file).take_error();
    auto text = platform::read_text(*file);
    if (!text) return std::move(text).take_error();
    return AppConfig::from_json_text(*text);
}

}  // namespace tandrel::config
