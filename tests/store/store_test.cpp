/*
 * Tests where the configuration file lives and how it is loaded and saved. load_config_from_disk
 * gives the defaults for a missing file, upgrades what it reads, and prefixes failures with
 * "parse: " or "read <path>: ". save_config_to_disk creates the folders, writes an owner-only .tmp
 * file beside the target and renames it over, naming the failing step and path. After a failed
 * load, the next save first copies the unreadable file aside. FileWriter's piecewise writing is
 * tested separately.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "config/store.h"
#include "platform/files.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempConfigHome;
using testing::TempDir;
using testing::write_file;

// An absolute XDG_CONFIG_HOME wins. An unset, empty or relative one falls back to HOME/.config.
// With neither variable set, the folder is relative to the current one.
TEST(ConfigDir, FollowsXdgThenHomeThenTheCurrentFolder) {
    TempDir dir;
    const std::string home = (dir.path() / "h").string();
    const std::string xdg = (dir.path() / "x").string();
    const struct {
        const char* xdg;
        const char* home;
        fs::path expected;
    } cases[] = {
        {xdg.c_str(), home.c_str(), fs::path(xdg) / "Tandrel"},
        {nullptr, home.c_str(), fs::path(home) / ".config" / "Tandrel"},
        {"", home.c_str(), fs::path(home) / ".config" / "Tandrel"},
        {"relative/dir", home.c_str(), fs::path(home) / ".config" / "Tandrel"},
        {nullptr, nullptr, fs::path(".") / "Tandrel"},
    };
    // Each row sets both variables, with nullptr meaning unset, and checks the folder and the file
    // name inside it.
    for (const auto& c : cases) {
        ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv h("HOME", c.home);
        EXPECT_EQ(config_dir(), c.expected);
        EXPECT_EQ(config_path(), c.expected / "shortcuts.json");
    }
}

TEST(LoadConfig, WithoutAFileGivesTheDefaultsAndCreatesNothing) {
    TempConfigHome home;
    auto loaded = load_config_from_disk();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, AppConfig::defaults());
    // Loading must create nothing, not even the home folder.
    EXPECT_FALSE(fs::exists(home.home()));
}

// Load upgrades what it reads, so an empty object ends up equal to the defaults.
TEST(LoadConfig, AnEmptyObjectReadsAsTheDefaultsOnceUpgraded) {
    TempConfigHome home;
    write_file(home.config_file(), "{}");
    auto loaded = load_config_from_disk();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, AppConfig::defaults());
}

// Parse failures are checked only by their prefix. The ill-formed text row fails earlier, while
// reading, and its message names the path.
TEST(LoadConfig, UnreadableOrInvalidFilesFailWithTheirPrefix) {
    TempConfigHome home;
    const std::string path = home.config_file().string();
    const struct {
        std::string content;
        std::string error_start;
    } cases[] = {
        {"", "parse: "},
        {"{\"shortcuts\": [", "parse: "},
        {"\xEF\xBB\xBF{}", "parse: "},  // a byte-order mark does not read
        {R"({"shortcuts":[{"id":"a","name":"A","trigger":{"kind":"hotkey","combo":"F1"},)"
         R"("actions":[{"kind":"explode"}]}]})",
         "parse: "},
        {"{\"pauseHotkey\": \"\xFF\"}", "read " + path + ": stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        write_file(home.config_file(), c.content);
        auto loaded = load_config_from_disk();
        ASSERT_FALSE(loaded) << c.content;
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(loaded.error().rfind(c.error_start, 0), 0u) << loaded.error();
    }
    fs::remove(home.config_file());
    // A folder now stands where the file should be, so reading fails with EISDIR under the full
    // read prefix.
    fs::create_directories(home.config_file());
    auto dir = load_config_from_disk();
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error(), "read " + path + ": Is a directory (os error 21)");
}

// XDG_CONFIG_HOME points two levels below anything that exists, so the save must create a, b and
// the app folder.
TEST(SaveConfig, CreatesTheFoldersAndWritesTheIndentedFormOwnerOnly) {
    TempDir dir;
    const fs::path xdg = dir.path() / "a" / "b";  // neither exists yet
    ScopedEnv env("XDG_CONFIG_HOME", xdg.c_str());
    const AppConfig config = testing::sample_config();
    ASSERT_TRUE(save_config_to_disk(config));

    const fs::path file = xdg / "Tandrel" / "shortcuts.json";
    EXPECT_EQ(read_file(file), config.to_json(json::Layout::Indented));
    // The temporary file was renamed into place, not left beside it.
    EXPECT_FALSE(fs::exists(xdg / "Tandrel" / "shortcuts.json.tmp"));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Owner-only means read and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto back = load_config_from_disk();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, config);
}

TEST(SaveConfig, NarrowsALeftoverTemporaryFileAndReplacesTheOldConfiguration) {
    TempConfigHome home;
    write_file(home.config_file(), "old");
    const fs::path tmp = home.config_file().parent_path() / "shortcuts.json.tmp";
    write_file(tmp, "leftover from a failed save, longer than nothing");
    fs::permissions(tmp, fs::perms(0644));
    // The leftover is 0644 and longer than the new text, yet the saved file must be 0600 and hold
    // exactly the new text.
    ASSERT_TRUE(save_config_to_disk(AppConfig{}));
    EXPECT_EQ(read_file(home.config_file()), AppConfig{}.to_json(json::Layout::Indented));
    EXPECT_EQ(fs::status(home.config_file()).permissions() & fs::perms::all, fs::perms(0600));
}

TEST(SaveConfig, ARefusedRenameKeepsTheTemporaryFileAndTheOldState) {
    TempConfigHome home;
    // A non-empty directory where the file should be: the rename cannot replace it.
    write_file(home.config_file() / "keep", "x");
    ASSERT_FALSE(load_config_from_disk());  // no file to keep aside either
    const AppConfig config = testing::sample_config();
    Status s = save_config_to_disk(config);
    ASSERT_FALSE(s);
    // Only the rename step is named. The temporary file keeps the new text, and the folder's
    // content is untouched. The failed load found a folder, so nothing was copied aside.
    EXPECT_EQ(s.error(), "rename: Is a directory (os error 21)");
    const fs::path tmp = home.config_file().parent_path() / "shortcuts.json.tmp";
    EXPECT_EQ(read_file(tmp), config.to_json(json::Layout::Indented));
    EXPECT_EQ(read_file(home.config_file() / "keep"), "x");
    EXPECT_FALSE(fs::exists(home.config_file().string() + ".unreadable"));
}

// Folder failures carry "mkdir <folder>: ", and temporary-file failures carry "write <tmp>: ".
TEST(SaveConfig, DirectoryAndWriteFailuresNameTheirPath) {
    {
        TempDir dir;
        write_file(dir.path() / "file", "not a folder");
        ScopedEnv env("XDG_CONFIG_HOME", (dir.path() / "file").c_str());
        Status s = save_config_to_disk(AppConfig{});
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "mkdir " + (dir.path() / "file" / "Tandrel").string() +
                                 ": Not a directory (os error 20)");
    }
    {
        TempConfigHome home;
        write_file(home.config_file(), "old");
        const fs::path tmp = home.config_file().parent_path() / "shortcuts.json.tmp";
        fs::create_directories(tmp);
        Status s = save_config_to_disk(AppConfig{});
        ASSERT_FALSE(s);
        // The write failed before any rename, so the old file still reads "old".
        EXPECT_EQ(s.error(), "write " + tmp.string() + ": Is a directory (os error 21)");
        EXPECT_EQ(read_file(home.config_file()), "old");
    }
}

// A large configuration goes to the file in several pieces: the bytes are those of the whole
// text, and a write that fails in the middle fails the save and leaves the file as it was.
TEST(SaveConfig, ALargeConfigurationIsWrittenWholeOrNotAtAll) {
    TempConfigHome home;
    const AppConfig big = testing::large_config(8'000);
    const std::string text = big.to_json(json::Layout::Indented);
    // 3 << 20 is 3 MiB; 8,000 shortcuts make text larger than that.
    ASSERT_GT(text.size(), std::size_t{3} << 20);  // several pieces of the writer
    ASSERT_TRUE(save_config_to_disk(big));
    // EXPECT_TRUE on == avoids printing megabytes of text when the comparison fails.
    EXPECT_TRUE(read_file(home.config_file()) == text);

    // The temporary file's place taken by a link to a device that is always full.
    const fs::path tmp = home.config_file().parent_path() / "shortcuts.json.tmp";
    // Writing through the link reaches /dev/full, which fails writes with ENOSPC. No rename
    // happens, so the large file stays as it was.
    fs::create_symlink("/dev/full", tmp);
    Status s = save_config_to_disk(AppConfig{});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "write " + tmp.string() + ": No space left on device (os error 28)");
    EXPECT_TRUE(read_file(home.config_file()) == text);
}

// A flushed file written in many pieces is flushed in the background as it grows: every byte
// arrives in order, and a writer dropped half-way ends without waiting for a flush that never
// comes.
TEST(FileWriter, AFlushedFileInManyPiecesHoldsEveryByte) {
    TempDir dir;
    const fs::path path = dir.path() / "pieces";
    std::string expected;
    {
        // The result of create is checked and then moved from, so the moved-to writer must carry
        // the open file.
        auto file = platform::FileWriter::create(path, {.owner_only = true, .sync = true});
        ASSERT_TRUE(file);
        auto moved = std::move(*file);
        for (int i = 0; i < 64; ++i) {
            // Piece i is 4096 × (i % 7 + 1) bytes of one letter; for example, i = 8 gives 8192
            // bytes of 'i'. The 64 pieces total 253 × 4096 = 1,036,288 bytes.
            const std::string piece(std::size_t{4096} * (i % 7 + 1),
                                    static_cast<char>('a' + i % 26));
            moved.append(piece);
            expected += piece;
        }
        // finish reports whether everything reached the file, and the content is compared only
        // after it.
        ASSERT_TRUE(moved.finish());
    }
    EXPECT_TRUE(read_file(path) == expected);

    // Eight 64 KiB pieces and no finish: the writer is destroyed at the end of the test, and the
    // test must still end.
    auto dropped = platform::FileWriter::create(path, {.sync = true});
    ASSERT_TRUE(dropped);
    for (int i = 0; i < 8; ++i)
        dropped->append(std::string(std::size_t{1} << 16, 'z'));
}

// With neither variable set, the folder is relative, so the file lands under the folder ScopedCwd
// switched to.
TEST(SaveConfig, WithoutAKnownFolderWritesBesideTheCurrentFolder) {
    TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    ScopedEnv x("XDG_CONFIG_HOME", nullptr);
    ScopedEnv h("HOME", nullptr);
    ASSERT_TRUE(save_config_to_disk(AppConfig::defaults()));
    EXPECT_EQ(read_file(dir.path() / "Tandrel" / "shortcuts.json"),
              AppConfig::defaults().to_json(json::Layout::Indented));
}

// What start-up could not read is kept under a name that says so before the first save
// replaces it, with one line on standard error; later saves keep nothing more.
TEST(SaveConfig, KeepsAnUnreadableFileBeforeReplacingIt) {
    TempConfigHome home;
    const fs::path dir = home.config_file().parent_path();
    const std::string newer =
        R"({"shortcuts":[{"id":"a","name":"A","trigger":{"kind":"hotkey","combo":"F1"},)"
        R"("actions":[{"kind":"launch_rocket"}]}]})";
    // An unknown action kind makes the load fail, and the save that follows acts on that.
    write_file(home.config_file(), newer);
    ASSERT_FALSE(load_config_from_disk());

    ::testing::internal::CaptureStderr();
    // The second save must keep nothing more, so the capture covering both saves must hold exactly
    // one line.
    ASSERT_TRUE(save_config_to_disk(AppConfig::defaults()));
    ASSERT_TRUE(save_config_to_disk(testing::sample_config()));
    const std::string said = ::testing::internal::GetCapturedStderr();

    const fs::path kept = dir / "shortcuts.json.unreadable";
    EXPECT_EQ(read_file(kept), newer);
    EXPECT_EQ(read_file(home.config_file()),
              testing::sample_config().to_json(json::Layout::Indented));
    EXPECT_EQ(said.rfind("[tandrel] ", 0), 0u) << said;
    EXPECT_NE(said.find(kept.string()), std::string::npos) << said;
    EXPECT_NE(said.find("launch_rocket"), std::string::npos) << said;
    // A single newline in all shows that the second save printed nothing.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A second episode takes the next free name; the first copy stays.
    write_file(home.config_file(), "\xFF");
    ASSERT_FALSE(load_config_from_disk());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(save_config_to_disk(AppConfig::defaults()));
    const std::string again = ::testing::internal::GetCapturedStderr();
    // .unreadable is already taken, so the second copy gets the suffix -2, and its message gives
    // the encoding cause.
    EXPECT_EQ(read_file(dir / "shortcuts.json.unreadable-2"), "\xFF");
    EXPECT_EQ(read_file(kept), newer);
    EXPECT_NE(again.find("stream did not contain valid UTF-8"), std::string::npos) << again;
}

// Another instance that replaced the file meanwhile already kept it, or it was mended by hand:
// nothing readable is kept.
TEST(SaveConfig, KeepsNothingOnceTheFileReadsAgain) {
    // The file is made readable again between the failed load and the save, so the save prints
    // nothing and keeps no copy.
    TempConfigHome home;
    write_file(home.config_file(), "{broken");
    ASSERT_FALSE(load_config_from_disk());
    write_file(home.config_file(), "{}");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(save_config_to_disk(AppConfig::defaults()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(home.config_file().string() + ".unreadable"));
}

TEST(SaveConfig, WritesThroughALinkAtTheFilesPlace) {
    TempConfigHome home;
    const fs::path repo = home.root() / "dotfiles";
    write_file(repo / "tandrel.json", "{}");
    fs::create_directories(home.config_file().parent_path());
    // The link is relative to the config folder and goes two levels up to the dotfiles folder
    // under root().
    fs::create_symlink("../../dotfiles/tandrel.json", home.config_file());

    const AppConfig config = testing::sample_config();
    ASSERT_TRUE(save_config_to_disk(config));
    // The link itself survives; only the file it names is replaced.
    EXPECT_TRUE(fs::is_symlink(home.config_file()));
    EXPECT_EQ(read_file(repo / "tandrel.json"), config.to_json(json::Layout::Indented));
    auto back = load_config_from_disk();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, config);
    // The temporary file lived beside the file the link names.
    fs::create_directories(repo / "tandrel.json.tmp");
    Status s = save_config_to_disk(AppConfig{});
    ASSERT_FALSE(s);
    // The reported path joins the link's folder with the link text, left unresolved.
    EXPECT_EQ(
        s.error(),
        "write " +
            (home.config_file().parent_path() / "../../dotfiles" / "tandrel.json.tmp").string() +
            ": Is a directory (os error 21)");
}

}  // namespace
}  // namespace tandrel::config
