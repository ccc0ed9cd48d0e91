// The failures a real WebView2 runtime can have and how the shell meets them: creation that
// fails once, handlers it refuses, a navigation it refuses, processes that fail later.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows_shell/shell_harness.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using windows_shell::Driver;
using windows_shell::kPage;
using windows_shell::line_of;
using windows_shell::lines_starting;
using windows_shell::reply;

namespace {

// Same fixture as the shell tests: the fake runtime is installed before each test.
class ViewFailures : public windows_shell::ShellTest {};

// Builds run options that make the loaded fake fail the named call with result for the given
// number of times, set up before the shell starts.
windows_shell::RunOptions failing(const char* call, HRESULT result, int times) {
    windows_shell::RunOptions options;
    options.fake = [=](const fake_runtime::Control& fake) { fake.fail(call, result, times); };
    return options;
}

// One failed environment creation is tried again: two creation lines, and the navigation still
// happens.
TEST_F(ViewFailures, EnvironmentCreationIsTriedOnceMore) {
    std::vector<std::string> log;
    auto st = windows_shell::run_shell([&](Driver& d) { log = d.log(); },
                                       failing("environment", E_FAIL, 1));
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(lines_starting(log, "CreateWebViewEnvironmentWithOptionsInternal"), 2);
    EXPECT_GE(line_of(log, "Navigate http://127.0.0.1:1420/"), 0);
}

// For each handler, one refusal ends start-up: run_shell fails with a message naming the handler
// and the HRESULT (0x80070005 is E_ACCESSDENIED), the same text goes to a message box, and no
// navigation is asked for.
TEST_F(ViewFailures, AHandlerTheRuntimeRefusesEndsStartUp) {
    // The road of the page's calls, the start of a navigation, a failed process.
    for (const char* event : {"WebMessageReceived", "NavigationStarting", "ProcessFailed"}) {
        auto st = windows_shell::run_shell(
            [](Driver&) {}, failing((std::string("add_") + event).c_str(), E_ACCESSDENIED, 1));
        ASSERT_FALSE(st) << event;
        EXPECT_THAT(st.error(),
                    ::testing::StartsWith(std::string("Failed to setup app: cannot register the "
                                                      "WebView2 ") +
                                          event + " handler: "));
        EXPECT_THAT(st.error(), HasSubstr("(0x80070005)"));
        EXPECT_THAT(windows_shell::recorded().message_boxes, ElementsAre(st.error()));
        // The run has ended, so the log is read through the loaded fake DLL's control.
        auto log =
            fake_runtime::control_of(GetModuleHandleW(L"EmbeddedBrowserWebView.dll")).lines();
        EXPECT_EQ(lines_starting(log, "Navigate "), 0) << event;
    }
}

// A refused setting is not passed over: start-up fails with the setting's name and the code.
TEST_F(ViewFailures, ASettingTheRuntimeRefusesEndsStartUp) {
    // Left at the runtime's default, the developer tools would be on.
    auto st = windows_shell::run_shell([](Driver&) {},
                                       failing("put_AreDevToolsEnabled", E_ACCESSDENIED, 1));
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error(), ::testing::StartsWith("Failed to setup app: cannot set the WebView2 "
                                                  "setting AreDevToolsEnabled: "));
    EXPECT_THAT(st.error(), HasSubstr("(0x80070005)"));
}

// A refused first navigation is logged and reported on standard error, yet the shell runs on and
// run_shell succeeds.
TEST_F(ViewFailures, ARefusedFirstNavigationIsReported) {
    ::testing::internal::CaptureStderr();
    std::vector<std::string> log;
    auto st = windows_shell::run_shell([&](Driver& d) { log = d.log(); },
                                       failing("Navigate", E_INVALIDARG, 1));
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(st) << st.error();
    EXPECT_GE(line_of(log, "Navigate failed http://127.0.0.1:1420/"), 0);
    EXPECT_THAT(err, HasSubstr("[tandrel] cannot open http://127.0.0.1:1420/: "));
    // 0x80070057 is E_INVALIDARG; the message ends with the code and a newline.
    EXPECT_THAT(err, HasSubstr("(0x80070057)\n"));
}

// A browser process exit rebuilds environment, controller and navigation; a renderer exit rebuilds
// only the controller; the restarting kind needs nothing; a second renderer exit within a minute
// is left alone.
TEST_F(ViewFailures, FailedProcessesMakeTheViewAgainOncePerKindAMinute) {
    ::testing::internal::CaptureStderr();
    std::vector<std::string> log;
    auto st = windows_shell::run_shell([&](Driver& d) {
        d.post(kPage, d.call(1, "shell:event|listen",
                             "{\"event\":\"tandrel://config-updated\",\"handler\":7}", d.secret));
        ASSERT_TRUE(d.saw(reply(1, true, "1")));

        // The browser process exits: a new environment, controller and first navigation.
        d.fake.process_failed(0);
        // Two completions: the first navigation and the one after the rebuild.
        ASSERT_TRUE(d.saw_lines("NavigationCompleted ", 2));
        d.post(kPage, d.call(2, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw("deliver http://127.0.0.1:1420/ {\"doc\":\"d1\",\"id\":2,\"ok\":true"));
        // The lost document's listeners went with it.
        ASSERT_TRUE(d.app->emit_json("tandrel://config-updated", "{\"paused\":true}"));
        d.settle();

        // The page's renderer: a new controller in the same environment.
        d.fake.process_failed(1);
        ASSERT_TRUE(d.saw_lines("NavigationCompleted ", 3));
        // A process the runtime restarts itself (the GPU's): nothing to do.
        d.fake.process_failed(6);
        d.post(kPage, d.call(3, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(3, true, "\"pong\"")));
        // The renderer again within the minute: left as it is.
        d.fake.process_failed(1);
        d.settle();
        log = d.log();
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(st) << st.error();
    // Worked: environments 2 (start, browser exit), controllers 3 (plus renderer exit),
    // navigations 3; the restarting kind and the second renderer exit add none, and each of the
    // two rebuilds closes the old controller while the window lives.
    EXPECT_EQ(lines_starting(log, "CreateWebViewEnvironmentWithOptionsInternal"), 2);
    EXPECT_EQ(lines_starting(log, "QueryInterface Environment"), 2);
    EXPECT_EQ(lines_starting(log, "CreateCoreWebView2Controller"), 3);
    EXPECT_EQ(lines_starting(log, "Navigate http://127.0.0.1:1420/"), 3);
    EXPECT_EQ(lines_starting(log, "Close parent=alive"), 2);
    for (const auto& line : log) {
        EXPECT_THAT(line, Not(HasSubstr("after Close")));
        // No callback line at all: the event emitted after the rebuild found no listener.
        EXPECT_THAT(line, Not(HasSubstr("callback")));
    }
    EXPECT_THAT(err, HasSubstr("[tandrel] the WebView2 browser process exited; making the view "
                               "again\n"));
    EXPECT_THAT(err, HasSubstr("[tandrel] the page's WebView2 renderer process exited; making "
                               "the view again\n"));
    EXPECT_THAT(err, HasSubstr("[tandrel] the page's WebView2 renderer process exited again "
                               "within a minute; the view is not made again\n"));
}

}  // namespace
