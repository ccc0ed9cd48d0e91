/*
 * Supports the Windows shell tests by registering a fake runtime install under the current user
 * and swapping the shell's open and message-box calls for recorders that share one mutex with the
 * list of handled commands. run_shell loads and resets the fake, then runs the backend on the
 * calling thread while a driver thread waits for the setup hook to hand it the App through a
 * promise. The driver waits for the first navigation, reads the page's secret from the
 * document-start script, plays the scenario and closes the window, which ends the run. Driver
 * helpers build and post IPC envelopes and poll the fake's call log.
 */
#include "windows_shell/shell_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "shell/request.h"
#include "shell/windows/runtime_finder.h"
#include "shell/windows/system_calls.h"
#include "shell/windows/windows_backend.h"

namespace windows_shell {

namespace {

// One lock for both records, since the shell's side writes them while the test reads them.
std::mutex g_lock;
Recorded g_recorded;
std::vector<std::string> g_handled;

// Keeps ASCII characters and turns every other one into '?', so L"aé" becomes "a?".
std::string narrow(std::wstring_view w) {
    std::string out;
    for (wchar_t c : w)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Logs "verb|file|params", writing "(null)" for a missing part, and returns a value above 32,
// which ShellExecuteW's callers read as success.
HINSTANCE WINAPI record_open(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR, INT) {
    std::lock_guard lock(g_lock);
    g_recorded.opened.push_back(narrow(verb ? verb : L"(null)") + "|" +
                                narrow(file ? file : L"(null)") + "|" +
                                narrow(params ? params : L"(null)"));
    return reinterpret_cast<HINSTANCE>(42);
}

// IDOK makes the shell see the box as dismissed at once.
int WINAPI record_message_box(HWND, LPCWSTR text, LPCWSTR, UINT) {
    std::lock_guard lock(g_lock);
    g_recorded.message_boxes.push_back(narrow(text));
    return IDOK;
}

// The fake DLL is built next to the test program, so its folder is the copy source.
std::wstring exe_folder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

// Creates each ancestor in turn; the search starts at index 3 to skip the drive, so "C:\a\b"
// creates "C:\a" and then "C:\a\b". Folders that already exist make the call fail, which is
// ignored.
void make_folders(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

// Where install and forget write the EBWebView value that the finder is expected to read.
constexpr wchar_t kKey[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Records every command name first, then answers the test commands: ping answers once, twice
// resolves two times, drop gives no answer, later answers from a runtime task. Any other name
// returns false.
bool handle(tandrel::shell::Request req) {
    {
        std::lock_guard lock(g_lock);
        g_handled.push_back(req.name());
    }
    if (req.name() == "ping") {
        req.resolve(tandrel::json::Value("pong"));
        return true;
    }
    if (req.name() == "twice") {
        req.resolve(tandrel::json::Value("first"));
        req.resolve(tandrel::json::Value("second"));
        return true;
    }
    if (req.name() == "drop") return true;  // released without an answer
    if (req.name() == "later") {
        auto& app = req.app();
        // The request moves into the task, so its answer comes after handle has returned.
        app.runtime().spawn([req = std::move(req)] { req.resolve(tandrel::json::Value("done")); });
        return true;
    }
    return false;
}

// between("var SECRET = 'abc';", "var SECRET = '", "'") gives "abc"; it gives an empty string when
// either marker is missing.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    auto a = text.find(from);
    if (a == std::string::npos) return {};
    a += from.size();
    auto b = text.find(to, a);
    return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

}  // namespace

// Each version gets its own folder under the same temp root; the DLL copy overwrites an earlier
// one, and the registry value points at the newest install.
FakeInstall FakeInstall::install(const std::wstring& version) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    FakeInstall f;
    f.folder = std::wstring(temp) + L"tandrel-fake-webview2\\Application\\" + version;
    std::wstring dll_folder = f.folder + L"\\EBWebView\\x64";
    make_folders(dll_folder);
    CopyFileW((exe_folder() + L"\\EmbeddedBrowserWebView.dll").c_str(),
              (dll_folder + L"\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"EBWebView", REG_SZ, f.folder.c_str(),
                    DWORD((f.folder.size() + 1) * sizeof(wchar_t)));
    return f;
}

// Only the registry value goes; the folders and DLLs stay on disk.
void FakeInstall::forget() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"EBWebView");
}

Recorded recorded() {
    std::lock_guard lock(g_lock);
    return g_recorded;
}

void clear_recorded() {
    std::lock_guard lock(g_lock);
    g_recorded = {};
    g_handled.clear();
}

// The swap holds for the whole process; nothing here puts the system calls back.
void install_recorders() {
    tandrel::shell::windows::system_calls() = {record_open, record_message_box};
}

std::vector<std::string> handled_commands() {
    std::lock_guard lock(g_lock);
    return g_handled;
}

// Fields are pasted in without escaping, so cmd and the secret must hold no quotes or backslashes,
// and args_json must already be valid JSON.
std::string Driver::call(std::uint64_t id, const std::string& cmd, const std::string& args_json,
                         const std::string& with_secret) const {
    return "{\"doc\":\"d1\",\"id\":" + std::to_string(id) + ",\"secret\":\"" + with_secret +
           "\",\"body\":{\"cmd\":\"" + cmd + "\",\"args\":" + args_json + "}}";
}

void Driver::post(const std::string& source, const std::string& text) const {
    // Widens byte by byte, so only ASCII text arrives unchanged; the 1 posts it as a string.
    std::wstring s(source.begin(), source.end()), t(text.begin(), text.end());
    fake.post_message(s.c_str(), t.c_str(), 1);
}

// The payload goes in as raw JSON, so a string payload must include its quotes.
std::string reply(std::uint64_t id, bool ok, const std::string& payload) {
    return "PostWebMessageAsJson {\"doc\":\"d1\",\"id\":" + std::to_string(id) +
           ",\"ok\":" + (ok ? "true" : "false") + ",\"payload\":" + payload + "}";
}

long line_of(const std::vector<std::string>& log, const std::string& prefix) {
    auto it = std::find_if(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return it == log.end() ? -1 : long(it - log.begin());
}

long lines_starting(const std::vector<std::string>& log, const std::string& prefix) {
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

bool Driver::saw(const std::string& text) const {
    return fake.wait_for(text.c_str(), 10000) == 1;
}

// Polls the log up to 1000 times at 10 ms intervals, about ten seconds in all.
bool Driver::saw_lines(const std::string& prefix, long count) const {
    for (int i = 0; i < 1000; ++i) {
        if (lines_starting(log(), prefix) >= count) return true;
        Sleep(10);
    }
    return false;
}

// Counts completed navigations first, so it waits for the new document's own completion and not an
// earlier one.
void Driver::load(const std::wstring& uri) const {
    long ended = lines_starting(log(), "NavigationCompleted ");
    fake.new_document(uri.c_str());
    EXPECT_TRUE(saw_lines("NavigationCompleted ", ended + 1));
}

void Driver::settle() const {
    // What was queued has started its tasks; they end and queue what they answer; that is
    // handled too.
    EXPECT_TRUE(saw("barrier " + std::to_string(fake.barrier())));
    // Waits at most 2000 × 5 ms, ten seconds, for the runtime's tasks to drain.
    for (int i = 0; i < 2000 && app->runtime().running() > 0; ++i)
        Sleep(5);
    EXPECT_EQ(app->runtime().running(), 0u) << "tasks still running";
    EXPECT_TRUE(saw("barrier " + std::to_string(fake.barrier())));
}

tandrel::Status run_shell(const std::function<void(Driver&)>& scenario, RunOptions options) {
    install_recorders();
    clear_recorded();
    // Loaded from where the shell will find it, so failures can be set up before it starts.
    HMODULE loaded = nullptr;
    // Without a found runtime, loaded stays null and the check below fails the test.
    if (auto runtime = tandrel::shell::windows::find_installed_runtime())
        loaded = LoadLibraryW(runtime->dll.c_str());
    auto fake = fake_runtime::control_of(loaded);
    if (!fake.reset) {
        ADD_FAILURE() << "the fake runtime cannot be loaded";
        return tandrel::err("no fake runtime");
    }
    // Reset runs first, so failures that options.fake sets are not wiped out.
    fake.reset(S_OK);
    if (options.fake) options.fake(fake);

    // Carries the App from the setup hook, on the shell's thread, to the driver; a null value
    // means the hook never ran.
    std::promise<tandrel::shell::App*> started;
    tandrel::shell::ShellSetup setup;
    setup.url_opener = true;
    setup.global_hotkeys = true;
    setup.command_handler = handle;
    setup.setup = [&started](tandrel::shell::App& app) -> tandrel::Status {
        started.set_value(&app);
        return {};
    };
    auto context = tandrel::context::build_app_context(tandrel::context::EmbeddedAssets{});
    if (options.context) options.context(context);
    std::atomic<bool> ended{false};
    bool ran = false;

    std::thread driver([&, ready = started.get_future()]() mutable {
        if (ready.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the setup hook never ran";
            return;
        }
        Driver d;
        d.app = ready.get();
        if (!d.app) return;  // the shell ended before its loop
        d.fake = fake_runtime::control_of(GetModuleHandleW(L"EmbeddedBrowserWebView.dll"));
        if (!d.fake.wait_for) {
            ADD_FAILURE() << "the fake runtime is not loaded";
            return;
        }
        // A shell that fails on the way ends by itself; its result says why.
        bool navigated = false;
        // Waits up to 200 × 100 ms for the first Navigate call, giving up early once the backend
        // has returned.
        for (int i = 0; i < 200 && !navigated && !ended; ++i)
            navigated = d.fake.wait_for("Navigate ", 100) == 1;
        // The first document is on top before the scenario plays anything.
        if (navigated && line_of(d.log(), "Navigate failed") < 0 &&
            !d.saw("NavigationCompleted ")) {
            ADD_FAILURE() << "the first navigation never completed";
        }
        if (navigated) {
            d.window = d.fake.parent();
            // The secret is the quoted value after "var SECRET = '" in the injected script; calls
            // must carry it.
            d.secret = between(d.fake.script_text(), "var SECRET = '", "'");
            scenario(d);
            ran = true;
        } else if (!ended) {
            ADD_FAILURE() << "no navigation";
        }
        // Closing the parent window ends backend.run; without a navigation the parent is asked for
        // again.
        PostMessageW(d.window ? d.window : d.fake.parent(), WM_CLOSE, 0, 0);
    });
    tandrel::shell::windows::WindowsBackend backend;
    tandrel::Status result = backend.run(std::move(setup), context);
    ended = true;
    // A shell that failed before its loop never runs the hook; let the driver go.
    try {
        started.set_value(nullptr);
    } catch (const std::future_error&) {
    }
    driver.join();
    // A run that succeeds without playing the scenario still counts as a failure.
    if (result && !ran) ADD_FAILURE() << "the shell ended without a failure before its page";
    return result;
}

}  // namespace windows_shell
