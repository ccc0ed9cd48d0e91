/*
 * Tests the configuration commands through the headless shell: load_config, save_config,
 * get_config_path, export_profile and import_profile, judged by each Answer, by the running
 * configuration in AppState and by the files under the temporary configuration home. Most tests
 * use the AppCommands fixture, which builds the shell on the first call unless start() came first,
 * so calling start() chooses the configuration the shell runs with. Failures are checked by the
 * exact error text the page receives, and most also check what a failure left on disk or in
 * memory. One test runs the whole start-up through run() with a headless backend instead.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/run.h"
#include "app_fixture.h"
#include "json/parse.h"
#include "shell/headless/headless_backend.h"
#include "store/samples.h"

namespace tandrel::app {
namespace {

namespace fs = std::filesystem;
using config::AppConfig;
using testing::read_file;
using testing::write_file;

// value() on the parse result: every JSON literal given here is expected to parse.
json::Value parse(const std::string& s) {
    return json::parse(s).value();
}

TEST_F(AppCommands, LoadConfigCopiesTheRunningConfiguration) {
    start(testing::sample_config());
    shell::Answer a = call("load_config");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value, as_value(testing::sample_config()));
    // The page gets the compact layout, members in declaration order.
    EXPECT_EQ(a.text, testing::sample_config().to_json(json::Layout::Compact));
}

// The file gets the indented layout while load_config answers with the same configuration as a
// value; the sample configuration's hotkeys end up registered, and no event goes to the page.
TEST_F(AppCommands, SaveConfigWritesReplacesAndArmsTheHotKeys) {
    start();
    const AppConfig next = testing::sample_config();
    shell::Answer a = call("save_config", json::Object{{"newConfig", as_value(next)}});
    EXPECT_TRUE(a.ok) << json::to_string(a.value);
    EXPECT_TRUE(a.value.is_null());
    EXPECT_EQ(read_file(home_.config_file()), next.to_json(json::Layout::Indented));
    EXPECT_EQ(running(), next);
    EXPECT_EQ(call("load_config").value, as_value(next));
    EXPECT_FALSE(shell_->hotkeys().registered().empty());
    EXPECT_TRUE(shell_->events().empty());  // the page is not told
}

// {} takes the record defaults, which hold no profile; nothing upgrades it until a restart.
TEST_F(AppCommands, SaveConfigWithAnEmptyObjectStoresTheRecordDefaults) {
    // Starting from the sample shows that {} replaces it entirely rather than merging into it.
    start(testing::sample_config());
    EXPECT_TRUE(call("save_config", json::Object{{"newConfig", json::Object{}}}).ok);
    EXPECT_EQ(running(), AppConfig{});
    EXPECT_TRUE(running().profiles.empty());
    EXPECT_EQ(read_file(home_.config_file()), AppConfig{}.to_json(json::Layout::Indented));
}

TEST_F(AppCommands, SaveConfigDropsUnknownKeys) {
    start();
    // "theme" is unknown and dropped on save; "aiConfig": null is accepted; "paused" is kept.
    json::Value next = parse(R"({"paused": true, "theme": "dark", "aiConfig": null})");
    EXPECT_TRUE(call("save_config", json::Object{{"newConfig", next}}).ok);
    shell::Answer loaded = call("load_config");
    EXPECT_EQ(loaded.value.find("theme"), nullptr);
    EXPECT_EQ(*loaded.value.find("paused"), json::Value(true));
    EXPECT_EQ(read_file(home_.config_file()).find("theme"), std::string::npos);
}

// The file and state are replaced before the registration fails.
TEST_F(AppCommands, SaveConfigWithAnUnparsablePauseKeyStoresItAndReportsTheParser) {
    start();
    AppConfig next;
    // An unparsable pause combination: state and file are both replaced, yet the answer fails and
    // no hotkey stays registered.
    next.pause_hotkey = "Ctrl+Nonsense";
    shell::Answer a = call("save_config", json::Object{{"newConfig", as_value(next)}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(running(), next);
    EXPECT_EQ(read_file(home_.config_file()), next.to_json(json::Layout::Indented));
    EXPECT_TRUE(shell_->hotkeys().registered().empty());
}

TEST_F(AppCommands, AFailedSaveLeavesTheRunningConfiguration) {
    start(testing::sample_config());
    // A file inside the configuration path turns that path into a non-empty folder, so renaming
    // the temporary file onto it fails with os error 21; the running configuration stays the
    // sample and shortcuts.json.tmp keeps the text that was to be written.
    write_file(home_.config_file() / "occupied", "x");  // the rename cannot replace a folder
    shell::Answer a = call("save_config", json::Object{{"newConfig", json::Object{}}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, text("rename: Is a directory (os error 21)"));
    EXPECT_EQ(running(), testing::sample_config());
    EXPECT_EQ(read_file(home_.config_file().parent_path() / "shortcuts.json.tmp"),
              AppConfig{}.to_json(json::Layout::Indented));
}

// After poison(), every command that takes the configuration lock answers with the poisoned text;
// save_config still writes the file before failing, export_profile writes nothing, and
// get_config_path still succeeds.
TEST_F(AppCommands, APoisonedLockFailsEveryHolderButTheFileIsStillWritten) {
    start();
    poison();
    const std::string poisoned = "poisoned lock: another task failed inside";
    EXPECT_EQ(call("load_config").value, text(poisoned));

    shell::Answer save = call("save_config", json::Object{{"newConfig", json::Object{}}});
    EXPECT_FALSE(save.ok);
    EXPECT_EQ(save.value, text(poisoned));
    EXPECT_EQ(read_file(home_.config_file()), AppConfig{}.to_json(json::Layout::Indented));

    const fs::path target = home_.root() / "export.json";
    EXPECT_EQ(call("export_profile", json::Object{{"path", target.string()}}).value,
              text(poisoned));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(call("get_config_path").ok);  // needs no state
}

TEST_F(AppCommands, GetConfigPathIsTheFileInTheConfigFolder) {
    shell::Answer a = call("get_config_path");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value, text(home_.config_file().string()));
}

// Export creates the missing folders a and b and writes the profile with api_key emptied, while
// the running key stays; import answers with the file's configuration but neither changes the
// running one nor writes the configuration file.
TEST_F(AppCommands, ExportEmptiesTheKeyAndImportReadsItBackWithoutStoringIt) {
    start(testing::sample_config());
    const std::string target = (home_.root() / "a" / "b" / "profile.json").string();
    shell::Answer exported = call("export_profile", json::Object{{"path", target}});
    EXPECT_TRUE(exported.ok);
    EXPECT_EQ(exported.value, text(target));
    EXPECT_EQ(running().ai_config->api_key, "sk-secret");

    AppConfig expected = testing::sample_config();
    expected.ai_config->api_key = "";
    shell::Answer imported = call("import_profile", json::Object{{"path", target}});
    EXPECT_TRUE(imported.ok);
    EXPECT_EQ(imported.value, as_value(expected));
    EXPECT_EQ(running(), testing::sample_config());
    EXPECT_FALSE(fs::exists(home_.config_file()));
}

TEST_F(AppCommands, ImportFailuresCarryTheCauseAlone) {
    write_file(home_.root() / "bad.json", "{\n  \"shortcuts\": [\n    1\n  ]\n}");
    write_file(home_.root() / "latin1.json", "{\"pauseHotkey\": \"F\xFC\"}");
    const struct {
        std::string file;
        std::string error;
    } cases[] = {
        {"bad.json", "invalid type: integer `1`, expected struct Shortcut at line 3 column 5"},
        {"latin1.json", "stream did not contain valid UTF-8"},
        {"none.json", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        shell::Answer a =
            call("import_profile", json::Object{{"path", (home_.root() / c.file).string()}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.value, text(c.error));
    }
}

// A file this version cannot read (one of a newer version) survives the first save: start-up
// and the page see the defaults as before, and the file is kept beside under its own name.
TEST(AppStart, AnUnreadableFileIsKeptBeforeTheFirstSaveReplacesIt) {
    // A local TempConfigHome, since this test runs the whole start-up through run() rather than
    // the fixture.
    testing::TempConfigHome home;
    const std::string newer =
        R"({"shortcuts":[{"id":"a","name":"A","trigger":{"kind":"hotkey","combo":"F1"},)"
        R"("actions":[{"kind":"scroll","lines":3}]}]})";
    write_file(home.config_file(), newer);
    json::Value loaded;
    shell::Answer saved;
    // The backend runs this callback during run(), so both commands go through the shell that
    // start-up built from the unreadable file.
    shell::HeadlessBackend backend([&](shell::HeadlessShell& shell) {
        loaded = shell.invoke("load_config").value;
        saved = shell.invoke("save_config", json::Object{{"newConfig", json::Object{}}});
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(backend), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(loaded, as_value(AppConfig::defaults()));
    EXPECT_TRUE(saved.ok);
    EXPECT_TRUE(saved.value.is_null());
    // The unreadable file is kept beside the configuration file, under its name plus
    // ".unreadable".
    const fs::path kept = home.config_file().string() + ".unreadable";
    EXPECT_EQ(read_file(kept), newer);
    EXPECT_EQ(read_file(home.config_file()), AppConfig{}.to_json(json::Layout::Indented));
    EXPECT_THAT(said, ::testing::StartsWith("[tandrel] "));
    EXPECT_THAT(said, ::testing::HasSubstr(kept.string()));
    // Start-up reports the kept file in exactly one stderr line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The NUL arrives inside the decoded string; both commands refuse it, p.json stays as written and
// no p.json.evil appears, so the path was not cut short at the NUL.
TEST_F(AppCommands, PathsWithANulAreRefusedAndNothingIsCreated) {
    start();
    write_file(home_.root() / "p.json", AppConfig::defaults().to_json(json::Layout::Indented));
    // As the page sends it: "\u0000" inside the JSON text.
    const json::Value args =
        parse(R"({"path": ")" + home_.root().string() + R"(/p.json\u0000.evil"})");
    const json::Value refused = text("file name contained an unexpected NUL byte");
    EXPECT_EQ(call("export_profile", args).value, refused);
    EXPECT_EQ(call("import_profile", args).value, refused);
    EXPECT_EQ(read_file(home_.root() / "p.json"),
              AppConfig::defaults().to_json(json::Layout::Indented));
    EXPECT_FALSE(fs::exists(home_.root() / "p.json.evil"));
}

TEST_F(AppCommands, ExportToAFolderPathCreatesNothing) {
    start();
    // The trailing slash names a folder under missing folders: export fails with os error 2 and,
    // unlike the export of profile.json above, creates no parent folders.
    const std::string target = (home_.root() / "made" / "up").string() + "/";
    shell::Answer a = call("export_profile", json::Object{{"path", target}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, text("No such file or directory (os error 2)"));
    EXPECT_FALSE(fs::exists(home_.root() / "made"));
}

// Nobody writes into the FIFO: the command still answers at once, so the main thread and every
// command behind it go on.
TEST_F(AppCommands, ImportOfAFifoOrADeviceIsRefusedAtOnce) {
    const fs::path fifo = home_.root() / "pipe";
    // A FIFO with no writer beside /dev/zero: both are refused as not regular files, and
    // load_config still answers afterwards.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        shell::Answer a = call("import_profile", json::Object{{"path", path}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.value, text("not a regular file")) << path;
    }
    EXPECT_TRUE(call("load_config").ok);
}

}  // namespace
}  // namespace tandrel::app
