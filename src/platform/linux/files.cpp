#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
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
    Fd f{::open(p.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return last_error();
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

Status write_file(const std::filesystem::path& p, std::string_view bytes, WriteOptions opts) {
    const mode_t mode = opts.owner_only ? 0600 : 0666;
    Fd f{::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode)};
    if (f.fd < 0) return last_error();
    // A file left by an earlier run keeps its mode through O_CREAT: narrow it too.
    if (opts.owner_only && ::fchmod(f.fd, 0600) != 0) return last_error();
    if (Status s = write_all(f.fd, bytes); !s) return s;
    if (opts.sync && ::fsync(f.fd) != 0) return last_error();
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return last_error();
    return {};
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

Status replace_file(const std::filesystem::path& p, std::string_view bytes) {
    struct stat st;
    const bool existed = ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::filesystem::path tmp;
    Fd f{create_sibling(p, existed ? (st.st_mode & 07777) : 0666, tmp)};
    if (f.fd < 0) return last_error();
    Status s = write_all(f.fd, bytes);
    if (s && existed && ::fchmod(f.fd, st.st_mode & 07777) != 0) s = last_error();
    if (s && ::fsync(f.fd) != 0) s = last_error();
    if (s) {
        const int fd = std::exchange(f.fd, -1);
        if (::close(fd) != 0) s = last_error();
    }
    if (s) s = rename_over(tmp, p);
    if (!s) {
        ::unlink(tmp.c_str());
        return s;
    }
    (void)sync_dir(p.parent_path());  // durability only: the file is in place either way
    return {};
}

Status sync_dir(const std::filesystem::path& dir) {
    Fd f{::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (f.fd < 0) return last_error();
    if (::fsync(f.fd) != 0) return last_error();
    return {};
}

}  // namespace tandrel::platform
