/*
 * Sets up a temporary folder holding a program named powershell, puts that folder first on PATH,
 * and reads back what each run of that program recorded. On POSIX the program is the embedded
 * Python script; on Windows a program built with the tests is copied in. Each run claims the next
 * free numbered file under calls and writes its arguments there. set writes the per-kind reply
 * files that a run reads, and calls and scripts parse the recorded files in name order. The
 * destructor restores the saved PATH and deletes the folder, so nested instances must end in
 * reverse order of creation for PATH to come back as it was.
 */
#include "actions/fake_powershell.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tandrel::testing {

namespace fs = std::filesystem;

namespace {

// Records argv NUL-separated into calls/NNNN (numbered in start order), then plays back.
constexpr const char* kScript = R"PY(#!/usr/bin/python3
import os, sys, time
d = os.path.dirname(os.path.realpath(__file__))
args = [a.encode("utf-8", "surrogateescape") for a in sys.argv[1:]]
kind = "clip" if args[-1:] == [b"Get-Clipboard -Raw"] else "ps"
n = 0
while True:
    try:
        fd = os.open(f"{d}/calls/{n:04d}", os.O_WRONLY | os.O_CREAT | os.O_EXCL)
        break
    except FileExistsError:
        n += 1
os.write(fd, b"\0".join(args))
os.close(fd)
def item(name, default=b""):
    try:
        with open(f"{d}/{kind}.{name}", "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default
barrier = int(item("barrier", b"0"))
deadline = time.time() + 20
while barrier and len(os.listdir(f"{d}/calls")) < barrier and time.time() < deadline:
    time.sleep(0.01)
if barrier and len(os.listdir(f"{d}/calls")) < barrier:
    sys.stderr.write("barrier not reached")
    sys.exit(9)
marker = item("fail_if")
fail = not marker or (args and marker in args[-1])
sys.stdout.buffer.write(item("out"))
if fail:
    sys.stderr.buffer.write(item("err"))
    sys.exit(int(item("exit", b"0")))
)PY";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Errors land in ec and are dropped, so a folder that cannot be removed is left behind without
// notice.
void remove_tree(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

#ifdef _WIN32

// The name mixes process id, tick count and attempt number. create_directory returns false for an
// existing folder, so up to 1000 names are tried before throwing.
std::string make_temp_dir() {
    for (unsigned n = 0; n < 1000; ++n) {
        fs::path dir = fs::temp_directory_path() /
                       ("tandrel-auto-" + std::to_string(::GetCurrentProcessId()) + "-" +
                        std::to_string(::GetTickCount()) + "-" + std::to_string(n));
        if (fs::create_directory(dir)) return dir.string();
    }
    throw std::runtime_error("no temporary folder");
}

namespace {

// Reads PATH into a buffer of 32768 wide characters, then shrinks it to the returned length; an
// unset PATH yields an empty string.
std::wstring path_variable() {
    std::wstring value(32768, L'\0');
    value.resize(::GetEnvironmentVariableW(L"PATH", value.data(), 32768));
    return value;
}

}  // namespace

// The stand-in program, built by the tests' build, copied into the folder as powershell.exe.
FakePowershell::FakePowershell() : dir_(make_temp_dir()) {
    fs::create_directory(fs::path(dir_) / "calls");
    fs::copy_file(TANDREL_STAND_IN_POWERSHELL, fs::path(dir_) / "powershell.exe");
    // Saved before prepending, so the destructor can put back the exact old value.
    old_path_wide_ = path_variable();
    ::SetEnvironmentVariableW(L"PATH", (fs::path(dir_).wstring() + L";" + old_path_wide_).c_str());
}

FakePowershell::~FakePowershell() {
    ::SetEnvironmentVariableW(L"PATH", old_path_wide_.c_str());
    remove_tree(dir_);
}

#else

std::string make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "tandrel-auto-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern ends up holding the created folder's name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

FakePowershell::FakePowershell() : dir_(make_temp_dir()) {
    // calls must exist before any run, since the script creates its numbered files there with
    // O_EXCL.
    fs::create_directory(fs::path(dir_) / "calls");
    fs::path program = fs::path(dir_) / "powershell";
    std::ofstream(program) << kScript;
    // Replaces the permissions with owner read, write and execute, so PATH lookup can run the
    // file; its shebang line picks the interpreter.
    fs::permissions(program, fs::perms::owner_all);
    // An unset PATH is saved as empty, so the destructor sets PATH to empty rather than unsetting
    // it.
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
}

FakePowershell::~FakePowershell() {
    ::setenv("PATH", old_path_.c_str(), 1);
    remove_tree(dir_);
}

#endif

// Writes the file kind.item that the script's item() reads for calls of that kind. For example,
// set("clip", "exit", "1") makes every later clipboard read exit with 1; calling it again
// overwrites the value.
void FakePowershell::set(const std::string& kind, const std::string& item,
                         const std::string& bytes) {
    std::ofstream(fs::path(dir_) / (kind + "." + item), std::ios::binary) << bytes;
}

// Sorting orders the files by their four-digit numbers, which is start order because each run
// claims the lowest free number. NULs split the arguments, so "a\0b" gives {a, b} and an empty
// file gives one empty argument.
std::vector<std::vector<std::string>> FakePowershell::calls() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(dir_) / "calls"))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::string>> out;
    for (const auto& f : files) {
        std::string raw = read_file(f);
        std::vector<std::string> args;
        std::size_t start = 0;
        for (std::size_t nul; (nul = raw.find('\0', start)) != std::string::npos; start = nul + 1)
            args.push_back(raw.substr(start, nul - start));
        args.push_back(raw.substr(start));
        out.push_back(std::move(args));
    }
    return out;
}

// Clipboard reads are recognised by their last argument and dropped; for every other call the last
// argument, the -Command script, is kept.
std::vector<std::string> FakePowershell::scripts() const {
    std::vector<std::string> out;
    for (const auto& c : calls())
        if (c.back() != "Get-Clipboard -Raw") out.push_back(c.back());
    return out;
}

}  // namespace tandrel::testing
