// A stand-in powershell.exe for the Windows tests, doing what the POSIX fake script does: it
// records its arguments, as the Windows command-line rules give them back, NUL-separated into
// calls/NNNN beside itself (numbered in start order), then plays back what the test wrote for
// its kind of call ("clip" for the clipboard read, "ps" for an action script): out, err, exit,
// fail_if and barrier.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string narrow(const wchar_t* s) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring own_folder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L"\\/"));
}

bool read_item(const std::wstring& file, std::string& out) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[65536];
    DWORD n = 0;
    out.clear();
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    ::CloseHandle(h);
    return true;
}

std::size_t count_calls(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW((dir + L"\\calls\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    std::size_t n = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    return n;
}

void write_all(HANDLE h, const std::string& bytes) {
    DWORD n = 0;
    if (!bytes.empty()) ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(narrow(argv[i]));
    const std::wstring dir = own_folder();
    const std::wstring kind =
        !args.empty() && args.back() == "Get-Clipboard -Raw" ? L"clip" : L"ps";

    HANDLE record = INVALID_HANDLE_VALUE;
    for (int n = 0; record == INVALID_HANDLE_VALUE && n < 10000; ++n) {
        wchar_t name[32];
        std::swprintf(name, 32, L"\\calls\\%04d", n);
        record =
            ::CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    }
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i)
        joined += (i ? std::string(1, '\0') : std::string()) + args[i];
    write_all(record, joined);
    ::CloseHandle(record);

    auto item = [&](const wchar_t* name, const char* fallback = "") {
        std::string v;
        return read_item(dir + L"\\" + kind + L"." + name, v) ? v : std::string(fallback);
    };
    const std::size_t barrier = std::stoul("0" + item(L"barrier"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (barrier && count_calls(dir) < barrier && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (barrier && count_calls(dir) < barrier) {
        write_all(::GetStdHandle(STD_ERROR_HANDLE), "barrier not reached");
        return 9;
    }
    const std::string marker = item(L"fail_if");
    const bool fail =
        marker.empty() || (!args.empty() && args.back().find(marker) != std::string::npos);
    write_all(::GetStdHandle(STD_OUTPUT_HANDLE), item(L"out"));
    if (!fail) return 0;
    write_all(::GetStdHandle(STD_ERROR_HANDLE), item(L"err"));
    return std::stoi("0" + item(L"exit"));
}
