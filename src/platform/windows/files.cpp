// windows.h first: the others rely on its macros.
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

#include "common/utf8.h"
#include "platform/files.h"
#include "platform/windows/wide.h"

namespace tandrel::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Error error_of(DWORD code) {
    return err(os_error_text(static_cast<int>(code)));
}

Error last_error() {
    return error_of(GetLastError());
}

// Closes a handle on every way out.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

Status close_checked(Handle& f) {
    if (!CloseHandle(std::exchange(f.h, INVALID_HANDLE_VALUE))) return last_error();
    return {};
}

Status write_all(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : DWORD(bytes.size());
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return last_error();
        bytes.remove_prefix(written);
    }
    return {};
}

DWORD attributes(const std::filesystem::path& p) {
    return GetFileAttributesW(p.c_str());
}

bool is_dir(const std::filesystem::path& p) {
    const DWORD a = attributes(p);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// "\\?\C:\x" as GetFinalPathNameByHandleW gives it, back in the form the user wrote.
std::wstring without_verbatim_prefix(std::wstring p) {
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + p.substr(8);
    if (p.rfind(L"\\\\?\\", 0) == 0 && p.size() >= 7 && p[5] == L':') return p.substr(4);
    return p;
}

// Creates a file that did not exist beside `p`; its name goes to `out`.
HANDLE create_sibling(const std::filesystem::path& p, std::filesystem::path& out) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const unsigned long long tag =
            GetTickCount64() * 1000003ull + GetCurrentProcessId() * 7919ull + counter++;
        out = p;
        out += L"." + std::to_wstring(tag) + L".tmp";
        HANDLE h = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

// The plain write, for what is no disk file and for what cannot be replaced through a sibling.
Status write_in_place(const std::filesystem::path& p, std::string_view bytes) {
    Handle f{CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!f.ok()) return last_error();
    if (Status s = write_all(f.h, bytes); !s) return s;
    if (GetFileType(f.h) == FILE_TYPE_DISK && !FlushFileBuffers(f.h)) return last_error();
    return close_checked(f);
}

// Refusals of the fresh file or of its move that a plain write of the target may not meet: a
// name or path that the file's suffix makes too long (reported in several ways, Wine's "not
// found" among them), a folder that takes no new files, a file held open by a program that
// shares writing but not deletion.
bool plain_write_may_pass(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return true;
        default:
            return false;
    }
}

// A fresh file beside `p`, flushed and moved over it; where only that is refused, the plain
// write.
Status write_through_sibling(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::path tmp;
    Handle f{create_sibling(p, tmp)};
    if (!f.ok()) {
        const DWORD refused = GetLastError();
        if (plain_write_may_pass(refused)) return write_in_place(p, bytes);
        return error_of(refused);
    }
    Status s = write_all(f.h, bytes);
    if (s && !FlushFileBuffers(f.h)) s = last_error();
    if (s) s = close_checked(f);
    if (s &&
        !MoveFileExW(tmp.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD refused = GetLastError();
        DeleteFileW(tmp.c_str());
        if (plain_write_may_pass(refused)) return write_in_place(p, bytes);
        return error_of(refused);
    }
    if (!s) {
        if (f.ok()) CloseHandle(std::exchange(f.h, INVALID_HANDLE_VALUE));
        DeleteFileW(tmp.c_str());
    }
    return s;
}

}  // namespace

// The system's message without its line end, inserts left as they are.
std::string os_error_text(int code) {
    wchar_t buf[2048];
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, buf, sizeof buf / sizeof buf[0], nullptr);
    std::string text;
    if (n == 0) {
        text = "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
               std::to_string(GetLastError()) + ")";
    } else {
        std::wstring_view msg(buf, n);
        if (msg.size() >= 2 && msg.substr(msg.size() - 2) == L"\r\n") {
            msg.remove_suffix(2);
        } else if (!msg.empty() && (msg.back() == L'\n' || msg.back() == L'\r')) {
            msg.remove_suffix(1);
        }
        text = from_wide(msg);
    }
    text.append(" (os error ").append(std::to_string(code)).append(")");
    return text;
}

bool has_attributes(const std::filesystem::path& p) {
    return attributes(p) != INVALID_FILE_ATTRIBUTES;
}

Result<std::string> read_text(const std::filesystem::path& p) {
    Handle f{CreateFileW(p.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!f.ok()) return last_error();
    // A pipe or a device could block the caller or never end.
    if (GetFileType(f.h) != FILE_TYPE_DISK) return err(kNotRegularFile);
    std::string text;
    LARGE_INTEGER size;
    if (GetFileSizeEx(f.h, &size) && size.QuadPart > 0) {
        text.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(f.h, buf, sizeof buf, &n, nullptr)) return last_error();
        if (n == 0) break;
        text.append(buf, n);
    }
    if (!valid_utf8(text)) return err("stream did not contain valid UTF-8");
    return text;
}

// Nothing is flushed in the background here.
struct FileWriter::Flusher {};

void FileWriter::EndFlusher::operator()(Flusher* f) const {
    delete f;
}

Result<FileWriter> FileWriter::create(const std::filesystem::path& p, WriteOptions opts) {
    // owner_only needs nothing here: files in the user's profile inherit its owner-only access.
    Handle f{CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!f.ok()) return last_error();
    return FileWriter(reinterpret_cast<std::intptr_t>(std::exchange(f.h, INVALID_HANDLE_VALUE)),
                      opts);
}

FileWriter::~FileWriter() {
    if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void FileWriter::append(std::string_view bytes) {
    if (status_) status_ = write_all(reinterpret_cast<HANDLE>(handle_), bytes);
}

Status FileWriter::finish() {
    Handle f{reinterpret_cast<HANDLE>(std::exchange(handle_, kNone))};
    if (!status_) return std::move(status_);
    if (opts_.sync && !FlushFileBuffers(f.h)) return last_error();
    return close_checked(f);
}

Status write_file(const std::filesystem::path& p, std::string_view bytes, WriteOptions opts) {
    auto file = FileWriter::create(p, opts);
    if (!file) return std::move(file).take_error();
    file->append(bytes);
    return file->finish();
}

Status create_dirs(const std::filesystem::path& dir) {
    if (dir.empty() || is_dir(dir)) return {};
    if (CreateDirectoryW(dir.c_str(), nullptr)) return {};
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS && is_dir(dir)) return {};
    if (e != ERROR_PATH_NOT_FOUND) return error_of(e);
    const auto parent = dir.parent_path();
    if (parent == dir || parent.empty()) return error_of(e);
    if (Status s = create_dirs(parent); !s) return s;
    if (CreateDirectoryW(dir.c_str(), nullptr)) return {};
    e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS && is_dir(dir)) return {};
    return error_of(e);
}

Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_error();
    }
    return {};
}

Status replace_file(const std::filesystem::path& p, std::string_view bytes) {
    // "dir\" names no file: the plain write fails on it, and so does this, creating nothing.
    if (!p.has_filename()) return write_in_place(p, bytes);
    auto target = final_target(p);
    if (!target) return std::move(target).take_error();
    // Opened for writing without truncation: refused exactly when the plain write would be (a
    // read-only file, a folder), and tells what kind of file is there.
    Handle probe{CreateFileW(target->c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!probe.ok()) {
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) return error_of(e);
        return write_through_sibling(*target, bytes);
    }
    if (GetFileType(probe.h) != FILE_TYPE_DISK) {
        // A pipe or a device takes the bytes as they are.
        if (Status s = write_all(probe.h, bytes); !s) return s;
        return close_checked(probe);
    }
    CloseHandle(std::exchange(probe.h, INVALID_HANDLE_VALUE));
    return write_through_sibling(*target, bytes);
}

Result<std::filesystem::path> final_target(const std::filesystem::path& p) {
    const DWORD a = attributes(p);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return p;
    Handle f{CreateFileW(p.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!f.ok()) return p;  // a link to nothing: the plain write would fail or create through it
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(f.h, name.data(), DWORD(name.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return last_error();
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(n);
    }
    return std::filesystem::path(without_verbatim_prefix(std::move(name)));
}

Result<bool> add_name(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
    // No hard links on this volume: a move, which never replaces without the flag.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
    return error_of(e);
}

// MOVEFILE_WRITE_THROUGH has already flushed the rename.
Status sync_dir(const std::filesystem::path&) {
    return {};
}

FileLock::~FileLock() {
    if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // releases the lock
}

Result<FileLock> lock_file(const std::filesystem::path& p) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    FileLock lock(reinterpret_cast<std::intptr_t>(h));
    OVERLAPPED at{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) return last_error();
    return lock;
}

}  // namespace tandrel::platform
