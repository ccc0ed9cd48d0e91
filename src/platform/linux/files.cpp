#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "common/utf8.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace tandrel::platform {

namespace {

Error last_error() {
    return err(os_error_text(errno));
}

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// A write into a pipe whose reader has gone fails with EPIPE instead of ending the process.
Status write_all_no_sigpipe(int fd, std::string_view bytes) {
    sigset_t pipe_only, old;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    Status s = write_all(fd, bytes);
    if (!was_pending) {
        // Take the SIGPIPE our own write raised, if any, before unblocking it.
        sigset_t now_pending;
        int sig = 0;
        while (sigpending(&now_pending) == 0 && sigismember(&now_pending, SIGPIPE) == 1)
            sigwait(&pipe_only, &sig);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return s;
}

Status close_checked(Fd& f) {
    const int fd = std::exchange(f.fd, -1);
    if (::close(fd) != 0) return last_error();
    return {};
}

bool is_dir(const std::filesystem::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir that counts an existing directory as success; errno is kept on failure.
bool make_dir(const std::filesystem::path& p) {
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    const int e = errno;
    if (is_dir(p)) return true;
    errno = e;
    return false;
}

// Creates a file that did not exist beside `p`; its name goes to `out`.
int create_sibling(const std::filesystem::path& p, mode_t mode, std::filesystem::path& out) {
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string suffix = ".";
        suffix.append(std::to_string(rd())).append(".tmp");
        out = p;
        out += suffix;
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::string os_error_text(int code) {
    char buf[256];
    // The GNU strerror_r returns the message, which need not be in buf.
    const char* msg = strerror_r(code, buf, sizeof buf);
    std::string text = msg;
    text.append(" (os error ").append(std::to_string(code)).append(")");
    return text;
}

bool has_attributes(const std::filesystem::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

Result<std::string> read_text(const std::filesystem::path& p) {
    // Non-blocking, so opening a FIFO does not wait for a writer.
    Fd f{::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) return last_error();
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return last_error();
    if (S_ISDIR(st.st_mode)) return err(os_error_text(EISDIR));
    if (!S_ISREG(st.st_mode)) return err(kNotRegularFile);
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (!valid_utf8(text)) return err("stream did not contain valid UTF-8");
    return text;
}

// Most of a flush to disk here is the device's, not the processor's. A file written in pieces has
// what it holds so far flushed on a thread of its own while the writer makes the next pieces, so
// finish() waits for the tail only. A failure there is the file's: the system reports it once.
struct FileWriter::Flusher {
    explicit Flusher(int file) : fd(file), thread([this] { run(); }) {}
    ~Flusher() { (void)stop(); }

    void wrote(std::uint64_t total) {
        {
            std::lock_guard lock(m);
            written = total;
        }
        cv.notify_one();
    }

    // The error code of a failed flush, or 0.
    int stop() {
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_one();
        if (thread.joinable()) thread.join();
        return error;
    }

    void run() {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return done || written > synced; });
            if (done) return;
            const std::uint64_t upto = written;
            lock.unlock();
            const int failed = ::fdatasync(fd) == 0 ? 0 : errno;
            lock.lock();
            if (failed != 0) {
                error = failed;
                return;
            }
            synced = upto;
        }
    }

    const int fd;
    std::mutex m;
    std::condition_variable cv;
    std::uint64_t written = 0;
    std::uint64_t synced = 0;
    bool done = false;
    int error = 0;
    std::thread thread;  // last: it starts once the rest is ready
};

void FileWriter::EndFlusher::operator()(Flusher* f) const {
    delete f;
}

Result<FileWriter> FileWriter::create(const std::filesystem::path& p, WriteOptions opts) {
    const mode_t mode = opts.owner_only ? 0600 : 0666;
    Fd f{::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode)};
    if (f.fd < 0) return last_error();
    // A file left by an earlier run keeps its mode through O_CREAT: narrow it too.
    if (opts.owner_only && ::fchmod(f.fd, 0600) != 0) return last_error();
    return FileWriter(std::exchange(f.fd, -1), opts);
}

FileWriter::~FileWriter() {
    flusher_.reset();  // before the file it flushes is closed
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

void FileWriter::append(std::string_view bytes) {
    if (!status_) return;
    const int fd = static_cast<int>(handle_);
    status_ = write_all(fd, bytes);
    if (!status_ || !opts_.sync) return;
    // The device starts on this piece now, and from the second piece on, the flush too.
    (void)::sync_file_range(fd, static_cast<off_t>(written_), static_cast<off_t>(bytes.size()),
                            SYNC_FILE_RANGE_WRITE);
    const bool first = written_ == 0;
    written_ += bytes.size();
    if (first) return;
    if (!flusher_) {
        try {
            flusher_.reset(new Flusher(fd));
        } catch (const std::system_error&) {
            return;  // no thread to spare: finish() flushes it all, as it would anyway
        }
    }
    flusher_->wrote(written_);
}

Status FileWriter::finish() {
    const int failed = flusher_ ? flusher_->stop() : 0;
    flusher_.reset();
    Fd f{static_cast<int>(std::exchange(handle_, kNone))};
    if (!status_) return std::move(status_);
    if (failed != 0) return err(os_error_text(failed));
    if (opts_.sync && ::fsync(f.fd) != 0) return last_error();
    return close_checked(f);
}

Status write_file(const std::filesystem::path& p, std::string_view bytes, WriteOptions opts) {
    auto file = FileWriter::create(p, opts);
    if (!file) return std::move(file).take_error();
    file->append(bytes);
    return file->finish();
}

// Parents first only when the directory itself cannot be made, so the usual case is one call.
Status create_dirs(const std::filesystem::path& dir) {
    if (dir.empty() || make_dir(dir)) return {};
    if (errno != ENOENT) return last_error();
    const auto parent = dir.parent_path();
    if (parent == dir) return last_error();
    if (Status s = create_dirs(parent); !s) return s;
    if (!make_dir(dir)) return last_error();
    return {};
}

Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
}

namespace {

// The plain write, for files that are no regular file and for what cannot be replaced through a
// sibling. A FIFO without a reader is refused (ENXIO) rather than waited for.
Status write_in_place(const std::filesystem::path& p, std::string_view bytes) {
    Fd f{::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)};
    if (f.fd < 0) return last_error();
    const int flags = ::fcntl(f.fd, F_GETFL);
    if (flags < 0 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
    if (Status s = write_all_no_sigpipe(f.fd, bytes); !s) return s;
    struct stat st;
    if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(f.fd) != 0) return last_error();
    return close_checked(f);
}

// Refusals of the fresh file or of its rename that a plain write of the target may not meet: a
// name or path that the file's suffix makes too long, a folder that takes no new files, a sticky
// folder where only a file's owner replaces it.
bool plain_write_may_pass(int error) {
    return error == ENAMETOOLONG || error == EACCES || error == EPERM;
}

// A fresh file beside `p`, flushed and renamed over it; where only that is refused, the plain
// write. `mode` is the existing file's, or none.
Status write_through_sibling(const std::filesystem::path& p, std::string_view bytes,
                             std::optional<mode_t> mode) {
    std::filesystem::path tmp;
    Fd f{create_sibling(p, mode.value_or(0666), tmp)};
    if (f.fd < 0) {
        if (plain_write_may_pass(errno)) return write_in_place(p, bytes);
        return last_error();
    }
    Status s = write_all(f.fd, bytes);
    if (s && mode && ::fchmod(f.fd, *mode) != 0) s = last_error();
    if (s && ::fsync(f.fd) != 0) s = last_error();
    if (s) s = close_checked(f);
    if (s && ::rename(tmp.c_str(), p.c_str()) != 0) {
        const int refused = errno;
        ::unlink(tmp.c_str());
        if (plain_write_may_pass(refused)) return write_in_place(p, bytes);
        return err(os_error_text(refused));
    }
    if (!s) {
        ::unlink(tmp.c_str());
        return s;
    }
    (void)sync_dir(p.parent_path());  // durability only: the file is in place either way
    return {};
}

}  // namespace

Status replace_file(const std::filesystem::path& p, std::string_view bytes) {
    // "dir/" names no file: the plain write fails on it, and so does this, creating nothing.
    if (!p.has_filename()) return write_in_place(p, bytes);
    auto target = final_target(p);
    if (!target) return std::move(target).take_error();
    // Opened for writing without truncation: refused exactly when the plain write would be, and
    // tells what kind of file is there.
    Fd probe{::open(target->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (probe.fd < 0) {
        if (errno != ENOENT) return last_error();
        return write_through_sibling(*target, bytes, std::nullopt);
    }
    struct stat st;
    if (::fstat(probe.fd, &st) != 0) return last_error();
    if (!S_ISREG(st.st_mode)) {
        ::close(std::exchange(probe.fd, -1));
        return write_in_place(*target, bytes);
    }
    ::close(std::exchange(probe.fd, -1));
    return write_through_sibling(*target, bytes, st.st_mode & 07777);
}

Result<std::filesystem::path> final_target(const std::filesystem::path& p) {
    std::filesystem::path at = p;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf);
        if (n < 0) {
            // Not a link, or nothing there: this is the file a plain open would reach.
            if (errno == EINVAL || errno == ENOENT) return at;
            return last_error();
        }
        const std::filesystem::path link(std::string(buf, static_cast<std::size_t>(n)));
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return err(os_error_text(ELOOP));
}

Result<bool> add_name(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return last_error();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    return last_error();
}

Status sync_dir(const std::filesystem::path& dir) {
    Fd f{::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (f.fd < 0) return last_error();
    if (::fsync(f.fd) != 0) return last_error();
    return {};
}

FileLock::~FileLock() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));  // releases the lock
}

Result<FileLock> lock_file(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return last_error();
    FileLock lock(fd);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return last_error();
    }
    return lock;
}

}  // namespace tandrel::platform
