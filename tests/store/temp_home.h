#pragma once

#ifdef _WIN32
#include "windows/roaming_app_data.h"
#else
#include <stdlib.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace tandrel::testing {

#ifndef _WIN32

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

#endif

// A fresh directory that is removed with everything in it at the end of the scope.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
#ifdef _WIN32
        std::random_device rd;
        do {
            path_ = base / ("tandrel-" + std::to_string(rd()));
        } while (!std::filesystem::create_directory(path_));
#else
        std::string tmpl = (base / "tandrel-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const {
        return path_;
    }

private:
    std::filesystem::path path_;
};

// The configuration folder's parent pointed at a temporary folder, so the configuration lives
// in home()/"Tandrel"/"shortcuts.json": XDG_CONFIG_HOME, or on Windows the roaming AppData
// folder (the registry's; its tests share the ctest resource lock "roaming_app_data").
class TempConfigHome {
public:
#ifdef _WIN32
    explicit TempConfigHome(
        const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : dir_(base),
          env_((std::filesystem::create_directory(dir_.path() / "config"),
                dir_.path() / "config")) {}
#else
    explicit TempConfigHome(
        const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : dir_(base), env_("XDG_CONFIG_HOME", (dir_.path() / "config").c_str()) {}
#endif
    std::filesystem::path home() const {
        return dir_.path() / "config";
    }
    std::filesystem::path config_file() const {
        return home() / "Tandrel" / "shortcuts.json";
    }
    const std::filesystem::path& root() const {
        return dir_.path();
    }

private:
    TempDir dir_;
#ifdef _WIN32
    ScopedRoamingAppData env_;
#else
    ScopedEnv env_;
#endif
};

// Runs the scope in another working directory.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace tandrel::testing
