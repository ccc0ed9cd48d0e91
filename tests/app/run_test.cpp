#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "app_fixture.h"
#include "shell/headless/headless_backend.h"
#include "store/samples.h"

namespace tandrel::app {
namespace {

namespace fs = std::filesystem;
using config::AppConfig;
using testing::read_file;
using testing::write_file;

// Starts the host on a headless shell and returns what load_config answered and which hot keys
// the service held while it ran.
struct Started {
    int status = -1;
    json::Value running;
    std::vector<std::string> armed;
};

Started start_host() {
    Started s;
    shell::HeadlessBackend backend([&](shell::HeadlessShell& shell) {
        s.running = shell.invoke("load_config").value;
        for (const auto& combo : shell.hotkeys().registered())
            s.armed.push_back(combo.to_string());
        std::sort(s.armed.begin(), s.armed.end());
    });
    s.status = run(backend);
    return s;
}

using Armed = std::vector<std::string>;

TEST(Run, StartsOnTheDefaultsWithoutAFileAndWritesNothing) {
    testing::TempConfigHome home;
    Started s = start_host();
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.running, as_value(AppConfig::defaults()));
    EXPECT_EQ(s.armed, Armed{"Alt+Control+KeyP"});  // the setup armed the pause key
    EXPECT_TRUE(nothing_written(home));
}

TEST(Run, UpgradesWhatItReadsButLeavesTheFileAlone) {
    testing::TempConfigHome home;
    AppConfig old;
    old.shortcuts = {testing::shortcut("a")};
    old.pause_hotkey = "Shift+F9";
    old.active_profile_id = "gone";
    const std::string file_text = old.to_json(json::Layout::Indented);
    write_file(home.config_file(), file_text);

    AppConfig upgraded = old;
    upgraded.profiles = {config::Profile{"default", "Default", old.shortcuts}};
    upgraded.active_profile_id = "default";
    Started s = start_host();
    EXPECT_EQ(s.running, as_value(upgraded));
    EXPECT_EQ(s.armed, (Armed{"Alt+Control+KeyK", "Shift+F9"}));  // from the upgraded file
    EXPECT_EQ(read_file(home.config_file()), file_text);
}

TEST(Run, AnUnreadableFileGivesTheDefaultsSilently) {
    testing::TempConfigHome home;
    for (const std::string bad : {"", "{not json", "{\"paused\": \"\xFF\"}"}) {
        write_file(home.config_file(), bad);
        ::testing::internal::CaptureStderr();
        Started s = start_host();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.running, as_value(AppConfig::defaults()));
        EXPECT_EQ(read_file(home.config_file()), bad);
    }
}

TEST(Run, AFailedRegistrationAtSetupIsOneLineAndTheHostGoesOn) {
    testing::TempConfigHome home;
    AppConfig config;
    config.pause_hotkey = "Nope+Q";
    write_file(home.config_file(), config.to_json(json::Layout::Indented));
    ::testing::internal::CaptureStderr();
    Started s = start_host();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.status, 0);
    EXPECT_THAT(err, ::testing::StartsWith("[tandrel] hotkey registration failed: "));
    EXPECT_THAT(err, ::testing::EndsWith("\n"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(s.armed.empty());
    EXPECT_EQ(*s.running.find("pauseHotkey"), json::Value("Nope+Q"));  // commands still work
}

class FailingBackend : public shell::Backend {
public:
    Status run(shell::ShellSetup, const context::AppContext&) override {
        return err("cannot open display");
    }
};

TEST(Run, AShellThatCannotBeBuiltEndsWith101AndAReport) {
    testing::TempConfigHome home;
    FailingBackend backend;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(backend), 101);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("cannot open display"));
}

}  // namespace
}  // namespace tandrel::app
