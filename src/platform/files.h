#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::platform {

// Whole-file operations. Their error texts are the I/O error's text alone:
// "{system message} (os error {code})", or "stream did not contain valid UTF-8"; callers add
// their own prefixes.

// The text of an OS error code: "No such file or directory (os error 2)".
std::string os_error_text(int code);

// True when the file's attributes can be read (it exists and is reachable).
bool has_attributes(const std::filesystem::path& p);

// The whole file, which must be UTF-8.
Result<std::string> read_text(const std::filesystem::path& p);

struct WriteOptions {
    bool owner_only = false;  // a new file gets mode 0600
    bool sync = false;        // flushed to disk before success is reported
};

// Creates or truncates the file and writes all bytes.
Status write_file(const std::filesystem::path& p, std::string_view bytes, WriteOptions opts = {});

// Creates the directory and every missing ancestor; an existing directory is no error.
Status create_dirs(const std::filesystem::path& dir);

// Renames a file over another in one step.
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes the bytes into a fresh file beside `p`, flushes it and renames it over `p`, so `p`
// ends up either whole or untouched. An existing `p` keeps its permission bits.
Status replace_file(const std::filesystem::path& p, std::string_view bytes);

// Flushes a directory's entries (a rename inside it) to disk.
Status sync_dir(const std::filesystem::path& dir);

}  // namespace tandrel::platform
