#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/guarded.h"
#include "config/store.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every file in a folder, so a test can see that nothing was left beside the target.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExportProfile, EmptiesTheApiKeyInTheFileOnly) {
    TempDir dir;
    Guarded<AppConfig> state(testing::sample_config());
    const std::string target = (dir.path() / "out.json").string();
    auto written = export_profile(target, state);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, target);

    AppConfig expected = testing::sample_config();
    expected.ai_config->api_key = "";
    EXPECT_EQ(read_file(target), expected.to_json(json::Layout::Indented));
    EXPECT_EQ(state.with([](AppConfig& c) { return c.ai_config->api_key; }).value(), "sk-secret");

    auto imported = import_profile(target);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(*imported, expected);
}

TEST(ExportProfile, WithoutAiSettingsWritesNull) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const fs::path target = dir.path() / "d.json";
    ASSERT_TRUE(export_profile(target.string(), state));
    EXPECT_EQ(read_file(target), AppConfig::defaults().to_json(json::Layout::Indented));
    EXPECT_NE(read_file(target).find("\"aiConfig\": null"), std::string::npos);
}

TEST(ExportProfile, CreatesMissingParentsOrNoneForABareName) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const std::string nested = (dir.path() / "one" / "two" / "p.json").string();
    auto written = export_profile(nested, state);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, nested);
    EXPECT_TRUE(fs::is_regular_file(nested));

    testing::ScopedCwd cwd(dir.path() / "one" / "two");
    auto bare = export_profile("bare.json", state);
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(*bare, "bare.json");
    EXPECT_EQ(names_in(dir.path() / "one" / "two"),
              (std::vector<std::string>{"bare.json", "p.json"}));
}

TEST(ExportProfile, ReplacesAnExistingFileWholeAndLeavesNothingBeside) {
    TempDir dir;
    const fs::path target = dir.path() / "p.json";
    write_file(target, std::string(100000, 'x'));  // longer than the export
    fs::permissions(target, fs::perms(0640));
    Guarded<AppConfig> state(AppConfig::defaults());
    ASSERT_TRUE(export_profile(target.string(), state));
    EXPECT_EQ(read_file(target), AppConfig::defaults().to_json(json::Layout::Indented));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"p.json"});
}

TEST(ExportProfile, FailuresGiveTheIoTextAloneAndLeaveNoPartialFile) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    write_file(dir.path() / "file", "x");
    auto under_file = export_profile((dir.path() / "file" / "sub" / "p.json").string(), state);
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error(), "Not a directory (os error 20)");

    write_file(dir.path() / "taken" / "inside", "x");  // the target is a folder
    auto onto_dir = export_profile((dir.path() / "taken").string(), state);
    ASSERT_FALSE(onto_dir);
    EXPECT_EQ(onto_dir.error(), "Is a directory (os error 21)");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"file", "taken"}));
}

TEST(ExportProfile, APoisonedLockWritesNothing) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    EXPECT_THROW((void)state.with([](AppConfig&) { throw std::runtime_error("holder failed"); }),
                 std::runtime_error);
    const fs::path target = dir.path() / "p.json";
    auto r = export_profile(target.string(), state);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "poisoned lock: another task failed inside");
    EXPECT_FALSE(fs::exists(target));
}

TEST(ImportProfile, ReadsWithoutUpgrading) {
    TempDir dir;
    const fs::path file = dir.path() / "p.json";
    write_file(
        file,
        R"({"shortcuts":[{"id":"a","name":"A","trigger":{"kind":"hotkey","combo":"F1"},"actions":[]}],"unknown":1})");
    auto imported = import_profile(file.string());
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_TRUE(imported->profiles.empty());
    ASSERT_EQ(imported->shortcuts.size(), 1u);
    EXPECT_EQ(imported->shortcuts[0].id, "a");
}

TEST(ImportProfile, FailuresGiveTheCauseAlone) {
    TempDir dir;
    write_file(dir.path() / "latin1.json", "{\"pauseHotkey\": \"caf\xE9\"}");
    write_file(dir.path() / "broken.json", "{\n  \"paused\": 1\n}");
    const struct {
        std::string file;
        std::string error;
    } cases[] = {
        {"latin1.json", "stream did not contain valid UTF-8"},
        {"missing.json", "No such file or directory (os error 2)"},
        {"broken.json", "invalid type: integer `1`, expected a boolean at line 2 column 13"},
    };
    for (const auto& c : cases) {
        auto r = import_profile((dir.path() / c.file).string());
        ASSERT_FALSE(r) << c.file;
        EXPECT_EQ(r.error(), c.error);
    }
}

}  // namespace
}  // namespace tandrel::config
