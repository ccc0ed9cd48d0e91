// Finding the installed runtime, and what the shell does without one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/windows/runtime_finder.h"
#include "shell/windows/windows_backend.h"
#include "windows_shell/shell_harness.h"

using tandrel::shell::windows::find_installed_runtime;
using tandrel::shell::windows::runtime_version_supported;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

TEST(RuntimeVersion, OldOrMalformedVersionsAreRefused) {
    struct Case {
        const char* version;
        bool supported;
    } cases[] = {
        {"120.0.2210.91", true},
        {"86.0.616.0", true},
        {"86.0.615.99", false},
        {"85.9.999.0", false},
        {"100.0.0", false},
        {"100.0.0.0.1", false},
        {"", false},
        {"1a.0.0.0", false},
        {"120.0.2210.91 beta", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runtime_version_supported(c.version), c.supported) << c.version;
}

// The fake install copies the fake DLL under the temp folder and records that folder in the
// registry; the finder must report the recorded version and build the DLL path as the folder plus
// EBWebView\x64.
TEST(RuntimeFinder, FindsTheClientDllInTheRecordedFolder) {
    auto fake = windows_shell::FakeInstall::install(L"120.0.2210.91");
    auto found = find_installed_runtime();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->version, "120.0.2210.91");
    EXPECT_EQ(found->dll, fake.folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

// Each way of having no usable runtime gives its own reason, always behind the same "runtime is
// missing" prefix.
TEST(RuntimeFinder, SaysWhyNoRuntimeIsUsable) {
    // With the registry value deleted, no installation is recorded at all.
    windows_shell::FakeInstall::forget();
    auto none = find_installed_runtime();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(),
              "the WebView2 runtime is missing: no installation of the Microsoft Edge WebView2 "
              "Runtime was found");

    windows_shell::FakeInstall::install(L"80.0.361.48");
    auto old = find_installed_runtime();
    ASSERT_FALSE(old);
    EXPECT_THAT(old.error(), HasSubstr("the WebView2 runtime is missing: the installed version "
                                       "80.0.361.48 is older than 86.0.616.0"));

    // The version is new enough and the folder exists, but the DLL is deleted after the copy.
    auto empty = windows_shell::FakeInstall::install(L"121.0.0.1");
    DeleteFileW((empty.folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str());
    auto no_dll = find_installed_runtime();
    ASSERT_FALSE(no_dll);
    EXPECT_THAT(no_dll.error(), HasSubstr("EmbeddedBrowserWebView.dll does not exist"));
}

TEST(RuntimeFinder, WithoutRuntimeTheShellFailsToSetUpAndSaysSo) {
    windows_shell::FakeInstall::forget();
    // The shell's calls that open things and show message boxes go to recorders, so the error box
    // can be checked without a dialog.
    windows_shell::install_recorders();
    windows_shell::clear_recorded();
    bool hook_ran = false;
    tandrel::shell::ShellSetup setup;
    setup.setup = [&](tandrel::shell::App&) -> tandrel::Status {
        hook_ran = true;
        return {};
    };
    auto context = tandrel::context::build_app_context(tandrel::context::EmbeddedAssets{});
    tandrel::shell::windows::WindowsBackend backend;
    auto st = backend.run(std::move(setup), context);
    ASSERT_FALSE(st);
    const std::string text =
        "Failed to setup app: the WebView2 runtime is missing: no installation of the Microsoft "
        "Edge WebView2 Runtime was found";
    EXPECT_EQ(st.error(), text);
    // The text the run returns is exactly the one shown to the user, once.
    EXPECT_THAT(windows_shell::recorded().message_boxes, ElementsAre(text));
    EXPECT_FALSE(hook_ran);
}

}  // namespace

namespace {

// A runtime that is found but refuses to create its environment must also stop the shell before
// the setup hook runs.
TEST(RuntimeFinder, ARuntimeThatCannotMakeItsEnvironmentEndsTheShell) {
    auto fake = windows_shell::FakeInstall::install(L"120.0.2210.91");
    // Loading the same path the shell will load gives this test the module the shell uses, so the
    // failure set through it reaches the shell.
    HMODULE module =
        LoadLibraryW((fake.folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto control = fake_runtime::control_of(module);
    windows_shell::install_recorders();
    windows_shell::clear_recorded();
    control.reset(E_ACCESSDENIED);
    bool hook_ran = false;
    tandrel::shell::ShellSetup setup;
    setup.setup = [&](tandrel::shell::App&) -> tandrel::Status {
        hook_ran = true;
        return {};
    };
    auto context = tandrel::context::build_app_context(tandrel::context::EmbeddedAssets{});
    tandrel::shell::windows::WindowsBackend backend;
    auto st = backend.run(std::move(setup), context);
    // Tried once more, as the runtime's own loader does, before it gives up.
    auto log = control.lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.rfind("CreateWebViewEnvironmentWithOptionsInternal", 0) ==
                                       0;
                            }),
              2);
    // The environment result goes back to S_OK before this test releases its reference to the
    // module.
    control.reset(S_OK);
    FreeLibrary(module);
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error(), ::testing::StartsWith("Failed to setup app: cannot create the WebView2 "
                                                  "environment: "));
    // 0x80070005 is the HRESULT value of E_ACCESSDENIED, the failure set above.
    EXPECT_THAT(st.error(), HasSubstr("(0x80070005)"));
    EXPECT_THAT(windows_shell::recorded().message_boxes, ElementsAre(st.error()));
    EXPECT_FALSE(hook_ran);
}

}  // namespace
