// The Windows shell under Wine against the fake runtime: start-up, the window, the page
// bridge, events, the URL opener. The real WebView2 runtime is not involved.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>

#include "windows_shell/shell_harness.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using windows_shell::Driver;
using windows_shell::kPage;
using windows_shell::line_of;
using windows_shell::reply;

namespace {

// Fixture for these tests; ShellTest's SetUp installs the fake runtime before each test, so
// run_shell finds it where the shell looks for the runtime.
class WindowsShell : public windows_shell::ShellTest {};

// Returns the current user's local app-data folder as narrow text, to compare with the folder in
// the fake's first log line. Each wide character is cast to char, so ASCII paths keep their text;
// if the lookup fails the result is empty.
std::string local_app_data() {
    PWSTR path = nullptr;
    // The returned string is allocated with the COM task allocator, which is why it is freed with
    // CoTaskMemFree once copied.
    SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    std::wstring w(path ? path : L"");
    CoTaskMemFree(path);
    return std::string(w.begin(), w.end());
}

// Counts the visible top-level windows owned by this process; used to show that new-window
// requests open no second window.
int visible_windows_of_this_process() {
    int count = 0;
    EnumWindows(
        [](HWND w, LPARAM counter) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == GetCurrentProcessId() && IsWindowVisible(w))
                ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Checks the order of the start-up calls in the fake's log, the settings and handlers the shell
// asks for, the view's data folder, and that closing the window closes the controller once.
TEST_F(WindowsShell, StartsEnvironmentControllerSettingsScriptThenNavigates) {
    std::vector<std::string> log;
    std::string script, secret;
    // The scenario only copies what the driver sees; the log already holds the whole start-up
    // because the scenario starts only after the first navigation has been asked for.
    auto st = windows_shell::run_shell([&](Driver& d) {
        log = d.log();
        script = d.fake.script_text();
        secret = d.secret;
    });
    ASSERT_TRUE(st) << st.error();
    // The shared bridge, for the UI source's origin only, with a fresh launch secret.
    EXPECT_THAT(script, HasSubstr("[\"http://127.0.0.1:1420\"].indexOf(location.origin)"));
    // The bridge returns null inside frames, so only the top document gets it and the secret it
    // carries.
    EXPECT_THAT(script, HasSubstr("if (window.top !== window) return null;"));
    EXPECT_EQ(secret.size(), 64u);
    const char* order[] = {
        "CreateWebViewEnvironmentWithOptionsInternal custom=1 kind=0 options=null folder=",
        // What the runtime hands back is asked for the environment's interface first.
        "QueryInterface Environment",
        "CreateCoreWebView2Controller",
        "get_CoreWebView2",
        "get_Settings",
        "put_IsZoomControlEnabled 0",
        "AddScriptToExecuteOnDocumentCreated",
        "Navigate http://127.0.0.1:1420/",
    };
    long last = -1;
    for (const char* step : order) {
        long at = line_of(log, step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    // Settings the page relies on, and the view's data kept in the local app-data folder.
    EXPECT_GE(line_of(log, "put_IsScriptEnabled 1"), 0);
    EXPECT_GE(line_of(log, "put_IsWebMessageEnabled 1"), 0);
    EXPECT_GE(line_of(log, "put_AreHostObjectsAllowed 0"), 0);
    // The window settings do not ask for the developer tools.
    EXPECT_GE(line_of(log, "put_AreDevToolsEnabled 0"), 0);
    for (const char* event :
         {"WebMessageReceived", "NewWindowRequested", "NavigationStarting", "ContentLoading",
          "NavigationCompleted", "FrameNavigationStarting", "ProcessFailed"}) {
        EXPECT_GE(line_of(log, std::string("add_") + event), 0) << event;
    }
    const auto context = tandrel::context::build_app_context(tandrel::context::EmbeddedAssets{});
    // The environment creation is the fake's first log line, and its folder must be <local app
    // data>\<identifier>\EBWebView, with the identifier taken from the same embedded context the
    // shell builds.
    EXPECT_THAT(log.front(), ::testing::EndsWith("folder=" + local_app_data() + "\\" +
                                                 context.description.identifier + "\\EBWebView"));
    EXPECT_EQ(windows_shell::lines_starting(log, "Navigate "), 1);
    EXPECT_EQ(windows_shell::lines_starting(log, "CreateCoreWebView2Controller without"), 0);
    // Closing the window closes the controller while its parent still exists.
    auto closed = fake_runtime::control_of(GetModuleHandleW(L"EmbeddedBrowserWebView.dll")).lines();
    EXPECT_EQ(windows_shell::lines_starting(closed, "Close "), 1);
    EXPECT_GE(line_of(closed, "Close parent=alive"), 0);
    for (const auto& line : closed)
        EXPECT_THAT(line, ::testing::Not(HasSubstr("after Close")));
}

// The devtools flag goes from the first window's description to put_AreDevToolsEnabled; with it
// set, only the value 1 is written and 0 never is.
TEST_F(WindowsShell, DeveloperToolsOnlyWhenTheWindowSettingsAskForThem) {
    std::vector<std::string> log;
    windows_shell::RunOptions options;
    // The context hook runs before the shell starts, so the changed description is the one the
    // shell reads.
    options.context = [](tandrel::context::AppContext& c) {
        c.description.windows.front().devtools = true;
    };
    auto st = windows_shell::run_shell([&](Driver& d) { log = d.log(); }, options);
    ASSERT_TRUE(st) << st.error();
    EXPECT_GE(line_of(log, "put_AreDevToolsEnabled 1"), 0);
    EXPECT_EQ(line_of(log, "put_AreDevToolsEnabled 0"), -1);
}

// Reads the window's state from the scenario thread while the loop runs on another; the sizes are
// then checked after the run ends.
TEST_F(WindowsShell, WindowHasItsSizeMinimumTitleAndBackground) {
    RECT client{}, shrunk{};
    // Room for 64 characters; the buffer is then cut to the count GetWindowTextW returns.
    std::wstring title(64, L'\0');
    bool visible = false, focused = false;
    COLORREF brush = 0;
    std::vector<std::string> log;
    auto st = windows_shell::run_shell([&](Driver& d) {
        GetClientRect(d.window, &client);
        title.resize(GetWindowTextW(d.window, title.data(), 64));
        visible = IsWindowVisible(d.window);
        focused = GetForegroundWindow() == d.window;
        LOGBRUSH lb{};
        // The class's background brush is read back as a LOGBRUSH so its colour can be compared
        // with the view's default background.
        GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(d.window, GCLP_HBRBACKGROUND)),
                   sizeof lb, &lb);
        brush = lb.lbColor;
        // Shrinking stops at the minimum inner size; growing is not limited.
        SetWindowPos(d.window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(d.window, &shrunk);
        log = d.log();
    });
    ASSERT_TRUE(st) << st.error();
    // Wine's display runs at 96 DPI, so logical and physical pixels agree.
    EXPECT_EQ(client.right, 1100);
    EXPECT_EQ(client.bottom, 740);
    EXPECT_EQ(shrunk.right, 880);
    EXPECT_EQ(shrunk.bottom, 600);
    EXPECT_EQ(title, L"Tandrel");
    EXPECT_TRUE(visible);
    EXPECT_TRUE(focused);
    EXPECT_GE(line_of(log, "MoveFocus 0"), 0);  // the keyboard goes on to the page
    // The window's brush and the view's default background both use 10,10,10 (the view with full
    // alpha), so window and page show one colour.
    EXPECT_EQ(brush, RGB(10, 10, 10));
    EXPECT_GE(line_of(log, "QueryInterface ICoreWebView2Controller2"), 0);
    EXPECT_GE(line_of(log, "put_DefaultBackgroundColor A=255 R=10 G=10 B=10"), 0);
    EXPECT_GE(line_of(log, "put_Bounds 0,0,1100,740"), 0);
}

// Each call's answer shows in the fake's log as the line reply() builds; saw waits for it with a
// bound.
TEST_F(WindowsShell, CommandsFromThePageAreAnsweredThroughTheChannel) {
    auto st = windows_shell::run_shell([](Driver& d) {
        d.post(kPage, d.call(1, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(1, true, "\"pong\"")));
        // Answered from a worker thread, delivered on the loop's thread.
        d.post(kPage, d.call(2, "later", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(2, true, "\"done\"")));
        // Names are matched case for case: "Ping" reaches the handler but is not one of its
        // commands, so it fails as not found.
        d.post(kPage, d.call(3, "Ping", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(3, false, "\"Command Ping not found\"")));
        // shell: commands are answered by the shell itself, not the application handler, so this
        // call does not appear in handled_commands.
        d.post(kPage, d.call(4, "shell:app|name", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(4, true, "\"Tandrel\"")));
        // A call whose cmd is a number is refused while parsing, before any handler sees it, and
        // the reply still uses id 5.
        d.post(kPage, "{\"doc\":\"d1\",\"id\":5,\"secret\":\"x\",\"body\":{\"cmd\":7}}");
        EXPECT_TRUE(d.saw(reply(5, false, "\"IPC message: `cmd` is not a string\"")));
        // Every call settles exactly once.
        d.post(kPage, d.call(6, "drop", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(6, false, "\"command ended without a reply\"")));
        // "twice" answers two times; only the first reaches the page, and the ping after it gives
        // the loop time to post any late second answer before the count below.
        d.post(kPage, d.call(7, "twice", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(7, true, "\"first\"")));
        d.post(kPage, d.call(8, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(8, true, "\"pong\"")));
        auto log = d.log();
        // Counts posted lines for id 7; the comma in "\"id\":7," keeps ids such as 70 or 71 from
        // counting.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) {
                                    return l.rfind("PostWebMessageAsJson", 0) == 0 &&
                                           l.find("\"id\":7,") != std::string::npos;
                                }),
                  1);
    });
    ASSERT_TRUE(st) << st.error();
    // handled_commands keeps the order of arrival; shell: calls and the call refused while parsing
    // are absent.
    EXPECT_THAT(windows_shell::handled_commands(),
                ElementsAre("ping", "later", "Ping", "drop", "twice", "ping"));
}

TEST_F(WindowsShell, ForeignOriginsAndFramesAreRefused) {
    auto st = windows_shell::run_shell([](Driver& d) {
        // The view shows the local page all along; each message is judged by its sender.
        d.post("http://evil.example/", d.call(1, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(1, false, "\"Command ping not allowed by ACL\"")));
        d.post("http://127.0.0.1:1421/", d.call(2, "shell:app|name", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(2, false, "\"Command shell:app|name not allowed by ACL\"")));
        // A frame, even of the local origin, never gets the bridge and so has no secret.
        d.post("http://127.0.0.1:1420/frame.html", d.call(3, "ping", "{}", ""));
        EXPECT_TRUE(d.saw(reply(3, false, "\"Command ping not allowed by ACL\"")));
        d.post("http://evil.example/frame.html", d.call(4, "ping", "{}", "guess"));
        EXPECT_TRUE(d.saw(reply(4, false, "\"Command ping not allowed by ACL\"")));
    });
    ASSERT_TRUE(st) << st.error();
    // No refused call reaches the application handler.
    EXPECT_TRUE(windows_shell::handled_commands().empty());
}

// Listeners belong to a document: after load brings a new one, an event emitted for the old
// listener must not reach the page.
TEST_F(WindowsShell, ConfigurationEventReachesTheListenersOfTheCurrentPage) {
    auto st = windows_shell::run_shell([](Driver& d) {
        d.post(kPage, d.call(1, "shell:event|listen",
                             "{\"event\":\"tandrel://config-updated\",\"handler\":7}", d.secret));
        // The answer 1 is the listener's id, which comes back as "id":1 in the event below.
        ASSERT_TRUE(d.saw(reply(1, true, "1")));
        // Emitted from the scenario thread; the event reaches the page through handler 7's
        // callback with the event name, listener id and payload.
        ASSERT_TRUE(d.app->emit_json("tandrel://config-updated", "{\"paused\":true}"));
        EXPECT_TRUE(
            d.saw("PostWebMessageAsJson {\"callback\":7,\"payload\":{\"event\":"
                  "\"tandrel://config-updated\",\"id\":1,\"payload\":{\"paused\":true}}}"));
        // Another document: its listeners start empty.
        d.load(L"http://127.0.0.1:1420/other");
        d.post(kPage, d.call(2, "ping", "{}", d.secret));
        ASSERT_TRUE(d.saw(reply(2, true, "\"pong\"")));
        ASSERT_TRUE(d.app->emit_json("tandrel://config-updated", "{\"paused\":false}"));
        // The ping after the second emit gives the loop a point past it: once reply 3 is seen, the
        // check below finds no payload ending in false}}.
        d.post(kPage, d.call(3, "ping", "{}", d.secret));
        ASSERT_TRUE(d.saw(reply(3, true, "\"pong\"")));
        for (const auto& line : d.log())
            EXPECT_THAT(line, ::testing::Not(HasSubstr("false}}")));
    });
    ASSERT_TRUE(st) << st.error();
}

// The https and mailto URLs here are handed to ShellExecuteW; a file: URL and a named program
// ("with") are refused.
TEST_F(WindowsShell, OpenerActsOnlyInsideItsScope) {
    auto st = windows_shell::run_shell([](Driver& d) {
        // The URL is handed over as given, space and query included; absent parameters are
        // recorded as (null).
        d.post(kPage, d.call(1, "shell:opener|open_url",
                             "{\"url\":\"https://example.com/a b?q=1&r=2\"}", d.secret));
        EXPECT_TRUE(d.saw(reply(1, true, "null")));
        d.post(kPage,
               d.call(2, "shell:opener|open_url", "{\"url\":\"file:///C:/x.txt\"}", d.secret));
        EXPECT_TRUE(d.saw(reply(2, false, "\"Not allowed to open url file:///C:/x.txt\"")));
        d.post(kPage, d.call(3, "shell:opener|open_url",
                             "{\"url\":\"https://example.com/\",\"with\":\"firefox\"}", d.secret));
        EXPECT_TRUE(d.saw(
            reply(3, false, "\"Not allowed to open url https://example.com/ with firefox\"")));
        d.post(kPage,
               d.call(4, "shell:opener|open_url", "{\"url\":\"mailto:a@b.example\"}", d.secret));
        EXPECT_TRUE(d.saw(reply(4, true, "null")));
        // New-window requests: links the user clicked go to the opener after the same test.
        d.fake.new_window(L"https://example.com/new", 1);
        d.fake.new_window(L"ftp://example.com/file", 1);
        d.fake.new_window(L"https://example.com/popup", 0);
        // The ping is handled after the three requests, so by its reply all three have been acted
        // on.
        d.post(kPage, d.call(5, "ping", "{}", d.secret));  // after the requests, in order
        EXPECT_TRUE(d.saw(reply(5, true, "\"pong\"")));
        auto log = d.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "put_Handled 1"), 3);
        EXPECT_EQ(visible_windows_of_this_process(), 1);
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_THAT(
        windows_shell::recorded().opened,
        ElementsAre("open|https://example.com/a b?q=1&r=2|(null)", "open|mailto:a@b.example|(null)",
                    "open|https://example.com/new|(null)"));
}

// Page and host register into one hot-key table: a combination the page holds is refused to the
// host until the page releases it.
TEST_F(WindowsShell, PageHotKeysShareTheServiceTableAndReachTheirCallback) {
    auto st = windows_shell::run_shell([](Driver& d) {
        d.post(kPage, d.call(1, "shell:global_hotkey|register",
                             "{\"shortcuts\":[\"Ctrl+Shift+U\"],\"handler\":9}", d.secret));
        ASSERT_TRUE(d.saw(reply(1, true, "null")));
        // The shortcut matches in another spelling: "control+shift+u" finds the registered
        // "Ctrl+Shift+U".
        d.post(kPage, d.call(2, "shell:global_hotkey|is_registered",
                             "{\"shortcut\":\"control+shift+u\"}", d.secret));
        EXPECT_TRUE(d.saw(reply(2, true, "true")));
        // The host's side of the same table is refused the page's combination.
        tandrel::shell::KeyCombo combo{tandrel::shell::kControl | tandrel::shell::kShift,
                                       tandrel::shell::Code::KeyU};
        auto taken = d.app->hotkeys().register_combo(combo);
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), "hot key Control+Shift+KeyU is already registered");
        // A press the system reports (as WM_HOTKEY to the service's window, with the id and
        // the keys) reaches the page.
        HWND service = FindWindowExW(HWND_MESSAGE, nullptr, L"TandrelHotkeys", nullptr);
        ASSERT_NE(service, nullptr);
        // wParam carries the hot-key id and lParam the modifiers in its low word and the key in
        // its high word; the page gets its own spelling "Ctrl+Shift+U" back.
        PostMessageW(service, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, 'U'));
        EXPECT_TRUE(
            d.saw("PostWebMessageAsJson {\"callback\":9,\"payload\":{\"shortcut\":"
                  "\"Ctrl+Shift+U\",\"state\":\"Pressed\"}}"));
        d.post(kPage, d.call(3, "shell:global_hotkey|unregister_all", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(3, true, "null")));
        // register_all is not a command of the service, so it fails as not found.
        d.post(kPage, d.call(4, "shell:global_hotkey|register_all", "{}", d.secret));
        EXPECT_TRUE(
            d.saw(reply(4, false, "\"Command shell:global_hotkey|register_all not found\"")));
        // After unregister_all, the host can take the combination.
        EXPECT_TRUE(d.app->hotkeys().register_combo(combo));
    });
    ASSERT_TRUE(st) << st.error();
}

// Path commands follow Windows rules: backslashes, drive letters, known folders. Answers are JSON
// text, so each backslash appears doubled.
TEST_F(WindowsShell, PathCommandsUseWindowsPathsAndFolders) {
    PWSTR roaming = nullptr;
    SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming);
    std::wstring w(roaming ? roaming : L"");
    CoTaskMemFree(roaming);
    std::string app_data;
    // Doubling each backslash turns the folder into JSON string text to compare with the answer.
    for (char c : std::string(w.begin(), w.end()))
        app_data += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const auto context = tandrel::context::build_app_context(tandrel::context::EmbeddedAssets{});
    struct Case {
        const char* cmd;
        std::string args;
        std::string answer;
    } cases[] = {
        {"join", R"({"paths":["C:\\a","b\\..\\c","d.txt"]})", R"("C:\\a\\c\\d.txt")"},
        {"basename", R"({"path":"C:\\a\\report.json","ext":".json"})", R"("report")"},
        {"extname", R"({"path":"C:\\a\\report.json"})", R"("json")"},
        {"dirname", R"({"path":"C:\\a\\report.json"})", R"("C:\\a")"},
        {"is_absolute", R"({"path":"a\\b"})", "false"},
        {"is_absolute", R"({"path":"C:\\a"})", "true"},
        {"resolve_directory", R"({"directory":"appData"})",
         "\"" + app_data + "\\\\" + context.description.identifier + "\""},
    };
    auto st = windows_shell::run_shell([&](Driver& d) {
        // Ids count up from 1, so each answer belongs to one case.
        std::uint64_t id = 1;
        for (const auto& c : cases) {
            d.post(kPage, d.call(id, std::string("shell:path|") + c.cmd, c.args, d.secret));
            EXPECT_TRUE(d.saw(reply(id, true, c.answer))) << c.cmd << " " << c.args;
            ++id;
        }
    });
    ASSERT_TRUE(st) << st.error();
}

// Reveal hands explorer.exe a /select, argument with the quoted absolute path of this test
// executable; a relative path is refused and nothing opens.
TEST_F(WindowsShell, RevealOpensExplorerWithTheItemSelected) {
    wchar_t self[MAX_PATH];
    // GetModuleFileNameW returns the length it wrote, so the string holds exactly the path.
    std::wstring wide(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    std::string path(wide.begin(), wide.end());
    std::string escaped;
    // Escaped for the JSON arguments; the recorded parameters hold the path unescaped.
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    auto st = windows_shell::run_shell([&](Driver& d) {
        d.post(kPage, d.call(1, "shell:opener|reveal_item_in_dir", "{\"path\":\"" + escaped + "\"}",
                             d.secret));
        EXPECT_TRUE(d.saw(reply(1, true, "null")));
        d.post(kPage, d.call(2, "shell:opener|reveal_item_in_dir", "{\"path\":\"relative.txt\"}",
                             d.secret));
        EXPECT_TRUE(d.saw(reply(2, false, "\"path `relative.txt` is not absolute\"")));
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_THAT(windows_shell::recorded().opened,
                ElementsAre("open|explorer.exe|/select,\"" + path + "\""));
}

}  // namespace

namespace {

// Runs the rest of a test in a child process of this executable, with the display's DPI set
// to 120 (125 %) for the current user while it runs; Wine reads it when a process starts.
// (At 150 % the window would not fit the 1920 x 1080 test display, and Windows clamps a
// window to the screen.)
bool in_scaled_child() {
    // A child is recognised by the variable run_scaled_child sets; the size query returns 0 when
    // it is unset.
    return GetEnvironmentVariableW(L"TANDREL_SCALED_CHILD", nullptr, 0) > 0;
}

// Sets 120 DPI and the child marker, runs this executable with a filter for one test, waits for
// it, then removes both; the result is the child's exit code, or 255 if it could not start.
DWORD run_scaled_child(const std::wstring& filter) {
    // 120 / 96 = 1.25, the 125 % scale.
    DWORD dpi = 120;
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi,
                    sizeof dpi);
    // No environment block goes to CreateProcessW, so the child inherits this variable.
    SetEnvironmentVariableW(L"TANDREL_SCALED_CHILD", L"1");
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The path is quoted so spaces in it do not split the command line; CreateProcessW may write
    // into the line, so it gets a writable buffer.
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD status = 255;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // Both are removed whether or not the child passed, so later processes start at the default
    // DPI again.
    SetEnvironmentVariableW(L"TANDREL_SCALED_CHILD", nullptr);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    return status;
}

// In the parent, the test only runs the child and expects exit code 0, which gtest returns when
// every selected test passed; the body below runs only in the child.
TEST_F(WindowsShell, OnADisplayScaledTo125PercentTheClientAreaIsScaled) {
    if (!in_scaled_child()) {
        EXPECT_EQ(
            run_scaled_child(L"WindowsShell.OnADisplayScaledTo125PercentTheClientAreaIsScaled"),
            0u);
        return;
    }
    // Wine reads LogPixels when a process starts, so the child must see 120 before any size is
    // checked.
    ASSERT_EQ(GetDpiForSystem(), 120u);
    RECT client{}, shrunk{};
    std::vector<std::string> log;
    auto st = windows_shell::run_shell([&](Driver& d) {
        GetClientRect(d.window, &client);
        SetWindowPos(d.window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(d.window, &shrunk);
        log = d.log();
    });
    ASSERT_TRUE(st) << st.error();
    // Worked: logical 1100 x 740 times 1.25 gives 1375 x 925 physical pixels, the minimum 880 x
    // 600 gives 1100 x 750, and put_Bounds gets the physical size.
    EXPECT_EQ(client.right, 1375);
    EXPECT_EQ(client.bottom, 925);
    EXPECT_EQ(shrunk.right, 1100);
    EXPECT_EQ(shrunk.bottom, 750);
    EXPECT_GE(line_of(log, "put_Bounds 0,0,1375,925"), 0);
}

}  // namespace
