#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/guarded.h"
#include "common/result.h"
#include "config/records.h"

namespace tandrel::config {

// "<roaming application data>/Tandrel", or "./Tandrel" when the folder cannot be had.
// Computed afresh at each call.
std::filesystem::path config_dir();
// config_dir() / "shortcuts.json".
std::filesystem::path config_path();

// The configuration file read and upgraded; the defaults when there is no file.
// Errors: "read {path}: {io}", "parse: {reader}".
Result<AppConfig> load_config_from_disk();

// Brings a configuration read from disk into the profile layout: at least one profile, an
// active profile id that names one, and the top-level shortcuts a copy of its shortcuts.
void migrate_config(AppConfig& config);

// Writes the configuration whole through "shortcuts.json.tmp" and a rename, so the file
// always holds either the previous or the new configuration. Safe from any thread: saves of
// this process and of other instances (the lock file "shortcuts.json.lock") take turns. A link
// at the file's place is written through. A file that load_config_from_disk could not read is
// first kept as "shortcuts.json.unreadable" (or "-2", "-3", ...), with one line on stderr.
// Errors: "mkdir {dir}: {io}", "lock {lock file}: {io}", "write {tmp}: {io}",
// "keep {name}: {io}", "rename: {io}".
Status save_config_to_disk(const AppConfig& config);

// Writes the configuration, with the API key emptied, to `path` as platform::replace_file does;
// holds the lock until the file is written. The result is the path as text; errors are the
// cause's text alone. A path holding a NUL, or naming a folder, creates nothing.
Result<std::string> export_profile(std::string_view path, Guarded<AppConfig>& state);

// Reads a configuration from `path` without storing or upgrading it; refuses anything but a
// regular file before reading.
Result<AppConfig> import_profile(std::string_view path);

}  // namespace tandrel::config
