#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/windows/wide.h"

namespace tandrel::platform {

namespace {

std::string error_text(DWORD code) {
    return os_error_text(static_cast<int>(code));
}

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE v) : h(v == INVALID_HANDLE_VALUE ? nullptr : v) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h) ::CloseHandle(h);
        h = nullptr;
    }
    void adopt(HANDLE v) {
        reset();
        h = v == INVALID_HANDLE_VALUE ? nullptr : v;
    }
    explicit operator bool() const { return h != nullptr; }
};

bool is_file(const std::wstring& path) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring path_variable() {
    DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(L"PATH", value.data(), n);
    value.resize(n);
    return value;
}

// The program's file: a name without a folder is looked for in the folders of PATH, in order,
// as "{name}.exe" (or as given when it names an .exe). Neither the current folder nor the
// system folders come first, so a stand-in put first on PATH is the one that runs, and only a
// program file is started (never a .cmd through the command interpreter).
std::optional<std::wstring> find_program(const std::wstring& name) {
    auto candidate = [](std::wstring p) -> std::wstring {
        if (p.size() < 4 || ::_wcsicmp(p.c_str() + p.size() - 4, L".exe") != 0) p += L".exe";
        return p;
    };
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        std::wstring p = candidate(name);
        return is_file(p) ? std::optional(p) : std::nullopt;
    }
    const std::wstring path = path_variable();
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"')
            dir = dir.substr(1, dir.size() - 2);
        if (dir.empty()) continue;
        if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
        std::wstring p = candidate(dir + name);
        if (is_file(p)) return p;
    }
    return std::nullopt;
}

// A pipe whose read end takes overlapped reads, so one thread can wait on both pipes and the
// process at once; the write end is inheritable, for the child.
DWORD make_pipe(Handle& read_end, Handle& write_end) {
    static std::atomic<unsigned> serial{0};
    wchar_t name[96];
    std::swprintf(name, 96, L"\\\\.\\pipe\\tandrel-%lu-%u", ::GetCurrentProcessId(),
                  serial.fetch_add(1));
    read_end.adopt(::CreateNamedPipeW(
        name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536,
        0, nullptr));
    if (!read_end) return ::GetLastError();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    write_end.adopt(::CreateFileW(name, GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!write_end) return ::GetLastError();
    return 0;
}

// One output pipe read with overlapped reads into its head.
struct Reader {
    Handle pipe;
    Handle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED ov{};
    bool pending = false;
    bool open = true;
    StreamHead head;
    std::unique_ptr<char[]> buf{new char[65536]};

    explicit Reader(std::size_t limit) : head(limit) {}

    // Issues one read unless one is pending or the pipe is closed; a read that completes at
    // once is taken at once and sets `got`. Gives a Windows error code, or 0.
    DWORD read_once(bool& got, DWORD size = 65536) {
        if (!open || pending) return 0;
        ov = OVERLAPPED{};
        ov.hEvent = event.h;
        DWORD n = 0;
        if (::ReadFile(pipe.h, buf.get(), size, &n, &ov)) {
            head.append(buf.get(), n);
            got = true;
            return 0;
        }
        const DWORD e = ::GetLastError();
        if (e == ERROR_IO_PENDING) {
            pending = true;
        } else if (e == ERROR_BROKEN_PIPE) {
            open = false;
        } else {
            return e;
        }
        return 0;
    }

    // Takes the pending read's result; with `cancel` a read still waiting is given up.
    DWORD finish(bool cancel) {
        if (!pending) return 0;
        DWORD n = 0;
        BOOL done = ::GetOverlappedResult(pipe.h, &ov, &n, FALSE);
        if (!done && ::GetLastError() == ERROR_IO_INCOMPLETE) {
            if (!cancel) return 0;
            ::CancelIoEx(pipe.h, &ov);
            done = ::GetOverlappedResult(pipe.h, &ov, &n, TRUE);  // the buffer is ours again
        }
        pending = false;
        if (done) {
            head.append(buf.get(), n);
            return 0;
        }
        const DWORD e = ::GetLastError();
        if (e == ERROR_BROKEN_PIPE) open = false;
        return e == ERROR_BROKEN_PIPE || e == ERROR_OPERATION_ABORTED ? 0 : e;
    }

    // After the child's exit: what the pipe holds now, up to a bound (more can only come from a
    // grandchild still writing), without waiting for more.
    DWORD take_rest() {
        if (DWORD e = finish(true)) return e;
        for (std::size_t taken = 0; open && taken < 1024 * 1024;) {
            DWORD available = 0;
            if (!::PeekNamedPipe(pipe.h, nullptr, 0, nullptr, &available, nullptr) ||
                available == 0)
                break;
            bool got = false;
            if (DWORD e = read_once(got, available < 65536 ? available : 65536)) return e;
            if (DWORD e = finish(true)) return e;
            taken += available;
        }
        return 0;
    }
};

// Reads both pipes until both are closed or the child exits; what they hold at the exit is
// taken, and a grandchild that keeps them open is not waited for. The exit is looked at after
// every read, so a grandchild that writes without pause cannot keep the call going either.
DWORD drain(HANDLE process, Reader (&readers)[2]) {
    for (;;) {
        HANDLE waits[3];
        Reader* owner[3] = {};
        DWORD count = 0;
        bool got = false;
        for (auto& r : readers) {
            if (DWORD e = r.read_once(got)) return e;
            if (r.pending) {
                owner[count] = &r;
                waits[count++] = r.event.h;
            }
        }
        if (!readers[0].open && !readers[1].open) return 0;  // both closed: the exit follows
        waits[count] = process;
        const DWORD w = ::WaitForMultipleObjects(count + 1, waits, FALSE, got ? 0 : INFINITE);
        if (w == WAIT_TIMEOUT) continue;
        if (w == WAIT_FAILED) return ::GetLastError();
        const DWORD index = w - WAIT_OBJECT_0;
        if (index == count) break;  // exited
        if (DWORD e = owner[index]->finish(false)) return e;
    }
    for (auto& r : readers) {
        if (DWORD e = r.take_rest()) return e;
    }
    return 0;
}

// Only the three standard handles reach the child, also while other threads start children
// of their own with pipes of their own.
struct InheritOnly {
    std::unique_ptr<char[]> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    HANDLE handles[3];

    InheritOnly(HANDLE a, HANDLE b, HANDLE c) : handles{a, b, c} {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.reset(new char[size]);
        auto* l = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
        if (!::InitializeProcThreadAttributeList(l, 1, 0, &size)) return;
        if (!::UpdateProcThreadAttribute(l, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                         sizeof handles, nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(l);
            return;
        }
        list = l;
    }
    ~InheritOnly() {
        if (list) ::DeleteProcThreadAttributeList(list);
    }
};

}  // namespace

Result<ProcessOutput> run_process(const std::string& program, const std::vector<std::string>& args,
                                  std::uint32_t creation_flags, StreamLimits limits) {
    if (std::string e = nul_argument_error(program, args); !e.empty()) return err(std::move(e));
    const auto file = find_program(to_wide(program));
    if (!file) return err(error_text(ERROR_FILE_NOT_FOUND));
    std::wstring command_line = to_wide(windows_command_line(program, args));

    Reader readers[2] = {Reader(limits.out), Reader(limits.err)};
    Handle out_write, err_write;
    if (DWORD e = make_pipe(readers[0].pipe, out_write)) return err(error_text(e));
    if (DWORD e = make_pipe(readers[1].pipe, err_write)) return err(error_text(e));
    if (!readers[0].event || !readers[1].event) return err(error_text(::GetLastError()));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr));
    if (!nul) return err(error_text(::GetLastError()));

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.h;
    si.StartupInfo.hStdOutput = out_write.h;
    si.StartupInfo.hStdError = err_write.h;
    InheritOnly only(nul.h, out_write.h, err_write.h);
    DWORD flags = creation_flags | CREATE_UNICODE_ENVIRONMENT;
    if (only.list) {
        si.lpAttributeList = only.list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(file->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                          nullptr, nullptr, &si.StartupInfo, &pi))
        return err(error_text(::GetLastError()));
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);
    // Our copies of the write ends would keep the pipes from ever closing.
    out_write.reset();
    err_write.reset();
    nul.reset();

    const DWORD drain_error = drain(process.h, readers);
    for (auto& r : readers) {
        r.finish(true);
        r.pipe.reset();
    }
    DWORD code = 0;
    if (::WaitForSingleObject(process.h, INFINITE) == WAIT_FAILED ||
        !::GetExitCodeProcess(process.h, &code))
        return err(error_text(::GetLastError()));
    if (drain_error) return err(error_text(drain_error));
    ProcessOutput result;
    result.exit_code = static_cast<int>(code);
    result.out = std::move(readers[0].head).take();
    result.err = std::move(readers[1].head).take();
    return result;
}

}  // namespace tandrel::platform
