#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace tandrel::platform {

// Whole-file operations. Their error texts are the I/O error's text alone:
// "{system message} (os error {code})", or a short text of its own such as
// "stream did not contain valid UTF-8"; callers add their own prefixes.

inline constexpr const char* kNotRegularFile = "not a regular file";

// The text of an OS error code: "No such file or directory (os error 2)".
std::string os_error_text(int code);

// True when the file's attributes can be read (it exists and is reachable).
bool has_attributes(const std::filesystem::path& p);

// The whole file, which must be UTF-8. Anything but a regular file is refused before a byte is
// read (kNotRegularFile; a folder with the system's own text), so a FIFO or a device can neither
// block the caller nor fill its memory.
Result<std::string> read_text(const std::filesystem::path& p);

struct WriteOptions {
    bool owner_only = false;  // a new file gets mode 0600
    bool sync = false;        // flushed to disk before success is reported
};

// Creates or truncates the file and writes all bytes.
Status write_file(const std::filesystem::path& p, std::string_view bytes, WriteOptions opts = {});

// A file written in pieces, as write_file writes its bytes: created or truncated, then appended
// to; finish() flushes it when asked and closes it. After a failure the later pieces are
// dropped and finish() gives that failure. A writer left unfinished closes without a flush.
class FileWriter {
public:
    static Result<FileWriter> create(const std::filesystem::path& p, WriteOptions opts = {});
    FileWriter(FileWriter&& other) noexcept
        : handle_(std::exchange(other.handle_, kNone)),
          opts_(other.opts_),
          written_(other.written_),
          status_(std::move(other.status_)),
          flusher_(std::move(other.flusher_)) {}
    FileWriter& operator=(FileWriter&&) = delete;
    ~FileWriter();

    void append(std::string_view bytes);
    Status finish();

private:
    static constexpr std::intptr_t kNone = -1;
    FileWriter(std::intptr_t handle, WriteOptions opts) : handle_(handle), opts_(opts) {}
    std::intptr_t handle_;
    WriteOptions opts_;
    std::uint64_t written_ = 0;
    Status status_;
    struct Flusher;  // the platform's, where it flushes in the background
    struct EndFlusher {
        void operator()(Flusher* f) const;
    };
    std::unique_ptr<Flusher, EndFlusher> flusher_;
};

// Creates the directory and every missing ancestor; an existing directory is no error.
Status create_dirs(const std::filesystem::path& dir);

// Renames a file over another in one step.
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes the bytes to `p` as a plain write would, refusing exactly what it would refuse, but
// without its hazards: a regular file (or a new one) is written through a fresh file beside it,
// flushed and renamed over it, so it ends up whole or untouched and keeps its permission bits;
// a symbolic link is followed to the file it names, which is replaced in its place; other kinds
// of file (a FIFO, a device) are written directly, and a FIFO without a reader is refused
// instead of waited for. Where only the fresh file or its rename is refused (a name too long
// for the file's suffix, a folder that takes no new files, a file that only its owner may
// replace), the target is written directly as well.
Status replace_file(const std::filesystem::path& p, std::string_view bytes);

// The file that `p` names once symbolic links at its last component are followed; `p` itself
// when it is no link. A link to a missing file gives that missing file's path.
Result<std::filesystem::path> final_target(const std::filesystem::path& p);

// Gives the file `from` the further name `to` (a hard link; where the file system has none, a
// move). Never replaces anything: false when `to` is taken.
Result<bool> add_name(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a directory's entries (a rename inside it) to disk.
Status sync_dir(const std::filesystem::path& dir);

// An exclusive advisory lock on a file, created when missing and never removed, held until the
// object ends. Every holder takes a handle of its own, so it serialises threads of one process as
// well as processes. Taking it waits for the present holder.
class FileLock {
public:
    FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    friend Result<FileLock> lock_file(const std::filesystem::path& p);
    static constexpr std::intptr_t kNone = -1;
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

Result<FileLock> lock_file(const std::filesystem::path& p);

}  // namespace tandrel::platform
