#include <gmock/gmock.h>

#include <filesystem>

#include "app_fixture.h"
#include "json/parse.h"
#include "store/samples.h"

namespace tandrel::app {
namespace {

namespace fs = std::filesystem;
using config::AppConfig;
using testing::read_file;
using testing::write_file;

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
    start(testing::sample_config());
    EXPECT_TRUE(call("save_config", json::Object{{"newConfig", json::Object{}}}).ok);
    EXPECT_EQ(running(), AppConfig{});
    EXPECT_TRUE(running().profiles.empty());
    EXPECT_EQ(read_file(home_.config_file()), AppConfig{}.to_json(json::Layout::Indented));
}

TEST_F(AppCommands, SaveConfigDropsUnknownKeys) {
    start();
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
    next.pause_hotkey = "Ctrl+Nonsense";
    shell::Answer a = call("save_config", json::Object{{"newConfig", as_value(next)}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(running(), next);
    EXPECT_EQ(read_file(home_.config_file()), next.to_json(json::Layout::Indented));
    EXPECT_TRUE(shell_->hotkeys().registered().empty());
}

TEST_F(AppCommands, AFailedSaveLeavesTheRunningConfiguration) {
    start(testing::sample_config());
    write_file(home_.config_file() / "occupied", "x");  // the rename cannot replace a folder
    shell::Answer a = call("save_config", json::Object{{"newConfig", json::Object{}}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, text("rename: Is a directory (os error 21)"));
    EXPECT_EQ(running(), testing::sample_config());
    EXPECT_EQ(read_file(home_.config_file().parent_path() / "shortcuts.json.tmp"),
              AppConfig{}.to_json(json::Layout::Indented));
}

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

}  // namespace
}  // namespace tandrel::app
