/*
 * Exercises export_profile and import_profile on single files. Export reads the configuration
 * through a Guarded lock, blanks the AI key in the text it writes, and returns the path as given.
 * It writes where a plain write would: through links, into FIFOs and devices, and in place where
 * no temporary file can be made. Its errors are bare OS text. Import reads one file without
 * upgrading it. Helpers list a folder to prove nothing was left beside the target, run a call as
 * an unprivileged user, and build paths of an exact length.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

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
    // directory_iterator gives no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// The written file and the re-imported value both hold the blanked key. The returned path is the
// target string unchanged.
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
    // with runs the lambda under the lock. The key in memory keeps its value, so only the written
    // text was blanked.
    EXPECT_EQ(state.with([](AppConfig& c) { return c.ai_config->api_key; }).value(), "sk-secret");

    auto imported = import_profile(target);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(*imported, expected);
}

// Defaults have no AI settings, so the written object keeps the aiConfig key with a null value
// instead of dropping it.
TEST(ExportProfile, WithoutAiSettingsWritesNull) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const fs::path target = dir.path() / "d.json";
    ASSERT_TRUE(export_profile(target.string(), state));
    EXPECT_EQ(read_file(target), AppConfig::defaults().to_json(json::Layout::Indented));
    EXPECT_NE(read_file(target).find("\"aiConfig\": null"), std::string::npos);
}

// The nested call creates one and two. The bare name has no parent to create and lands in the
// current folder. Both calls return the argument unchanged.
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

// The old file is 100,000 bytes, longer than the export, so a leftover tail would show in the
// comparison. Its 0640 mode must survive, and no temporary file may remain.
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

// Unlike the save errors, these carry no step or path, only the OS text. A path through a regular
// file gives ENOTDIR, and a folder as the target gives EISDIR. The listing shows that no partial
// file was left.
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
    // A throw inside with leaves the guard poisoned. The later export then fails with the poison
    // message, and the target is never created.
    EXPECT_THROW((void)state.with([](AppConfig&) { throw std::runtime_error("holder failed"); }),
                 std::runtime_error);
    const fs::path target = dir.path() / "p.json";
    auto r = export_profile(target.string(), state);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "poisoned lock: another task failed inside");
    EXPECT_FALSE(fs::exists(target));
}

// Import parses the file as it stands: the top-level list is not turned into a profile, and the
// unknown key does not cause a failure.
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

// The column points at the 1 on line two: two spaces, eight bytes for "paused" with its quotes,
// then a colon and a space put it at column 13.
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

// Runs `f` as a user without the right to bypass file permissions, and returns its text: in a
// child that drops root when the tests run as root, directly otherwise.
std::string unprivileged(const std::function<std::string()>& f) {
    // A non-root caller already lacks the right to bypass file permissions, so f runs in this
    // process.
    if (::geteuid() != 0) return f();
    int out[2];
    // The error text doubles as the result, so a setup failure shows up as a mismatched string.
    if (::pipe(out) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        std::string text = "could not drop root";
        // The group is dropped first, because after setuid the process may no longer change it. If
        // either call fails, the child sends that message instead of running f.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) text = f();
        (void)!::write(out[1], text.data(), text.size());
        // _exit leaves without running the inherited atexit handlers or flushing buffered output.
        _exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    // The parent closed its write end just above, so read returns 0 once the child has exited.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// Folds the result into one string, "ok" or the error text, so the child in unprivileged can send
// it through the pipe.
std::string export_text(const fs::path& target, Guarded<AppConfig>& state) {
    auto r = export_profile(target.string(), state);
    return r ? "ok" : r.error();
}

TEST(ExportProfile, RefusesWhatAPlainWriteWouldAndWritesWhatItWould) {
    TempDir dir;
    // The temporary folder is opened to everyone so that the dropped user can reach the files in
    // it.
    fs::permissions(dir.path(), fs::perms::all);
    Guarded<AppConfig> state(AppConfig::defaults());
    const std::string exported = AppConfig::defaults().to_json(json::Layout::Indented);

    const fs::path read_only = dir.path() / "ro.json";
    write_file(read_only, "keep");
    fs::permissions(read_only, fs::perms(0444));
    // Mode 0444 makes the unprivileged write fail with EACCES, and the file's text and mode must
    // stay as they were.
    EXPECT_EQ(unprivileged([&] { return export_text(read_only, state); }),
              "Permission denied (os error 13)");
    EXPECT_EQ(read_file(read_only), "keep");
    EXPECT_EQ(fs::status(read_only).permissions() & fs::perms::all, fs::perms(0444));

    // A writable file in a folder that takes no new files is written in place.
    const fs::path closed = dir.path() / "closed";
    write_file(closed / "w.json", "old");
    fs::permissions(closed / "w.json", fs::perms(0666));
    // 0555 lets no one add names to the folder, so no temporary file can be made beside w.json.
    // The export still succeeds and leaves only w.json.
    fs::permissions(closed, fs::perms(0555));
    EXPECT_EQ(unprivileged([&] { return export_text(closed / "w.json", state); }), "ok");
    EXPECT_EQ(read_file(closed / "w.json"), exported);
    EXPECT_EQ(names_in(closed), std::vector<std::string>{"w.json"});
}

// A file `total` bytes long by path, under `base`, in folders whose names fit the system's limit.
fs::path path_of_length(const fs::path& base, std::size_t total) {
    fs::path folder = base;
    while (folder.native().size() + 1 + 200 + 1 + 100 < total)
        folder /= std::string(200, 'd');
    return folder / std::string(total - folder.native().size() - 1, 'f');
}

// The temporary file beside the target takes up to 15 more bytes of name and path than the
// target: where only the temporary file is too long, the target is written directly, and what
// is too long for a plain write fails with the plain write's text.
TEST(ExportProfile, NamesAndPathsAtTheSystemLimitsAreWrittenAsAPlainWriteWould) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const std::string exported = AppConfig::defaults().to_json(json::Layout::Indented);
    const std::string too_long = "File name too long (os error 36)";
    // Names of 241 to 255 bytes are written even though 241 plus the temporary file's 15 extra
    // bytes already reaches 256. A 256-byte name fails as a plain write does. Paths follow the
    // same pattern up to 4095 bytes, with 4096 too long.
    const struct {
        fs::path target;
        std::string result;
    } cases[] = {
        {dir.path() / "n1" / std::string(241, 'a'), "ok"},
        {dir.path() / "n2" / std::string(250, 'b'), "ok"},
        {dir.path() / "n3" / std::string(255, 'c'), "ok"},
        {dir.path() / "n4" / std::string(256, 'd'), too_long},
        {path_of_length(dir.path() / "p1", 4085), "ok"},
        {path_of_length(dir.path() / "p2", 4090), "ok"},
        {path_of_length(dir.path() / "p3", 4095), "ok"},
        {path_of_length(dir.path() / "p4", 4096), too_long},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.target.filename().native().size()) +
                                 "-byte name, " + std::to_string(c.target.native().size()) +
                                 "-byte path";
        EXPECT_EQ(export_text(c.target, state), c.result) << size;
        // Failing rows stop here. A row that succeeds is exported again over the file it just
        // created.
        if (c.result != "ok") continue;
        // Once more over the file now there, then nothing but it in its folder.
        EXPECT_EQ(export_text(c.target, state), "ok") << size;
        EXPECT_EQ(read_file(c.target), exported) << size;
        EXPECT_EQ(names_in(c.target.parent_path()),
                  std::vector<std::string>{c.target.filename().native()})
            << size;
    }
}

// In a folder with the sticky bit only a file's owner replaces it; a file of another user that
// anyone may write is written in place, as a plain write writes it.
TEST(ExportProfile, AWritableFileOfAnotherUserInAStickyFolderIsWrittenInPlace) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    Guarded<AppConfig> state(AppConfig::defaults());
    const fs::path sticky = dir.path() / "shared";
    fs::create_directory(sticky);
    // World-writable plus the sticky bit: anyone may create files here, but another user's file
    // cannot be renamed over by the dropped user.
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    const fs::path target = sticky / "team.json";
    write_file(target, "old");
    fs::permissions(target, fs::perms(0666));
    struct stat before;
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    // The dropped user owns neither the folder nor the file, so replacing the file would be
    // refused. Writing in place keeps its inode and owner.
    EXPECT_EQ(unprivileged([&] { return export_text(target, state); }), "ok");
    EXPECT_EQ(read_file(target), AppConfig::defaults().to_json(json::Layout::Indented));
    EXPECT_EQ(names_in(sticky), std::vector<std::string>{"team.json"});
    struct stat after;
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, still the other user's
    EXPECT_EQ(after.st_uid, before.st_uid);
}

// chain.json leads through links/relative.json to repo/profile.json, and dangling.json names a
// file that does not exist yet. Export writes each final target, creating new.json, and every link
// stays a link.
TEST(ExportProfile, WritesThroughSymbolicLinksToTheFileTheyName) {
    TempDir dir;
    Guarded<AppConfig> state(testing::sample_config());
    write_file(dir.path() / "repo" / "profile.json", "old");
    fs::create_directories(dir.path() / "links");
    fs::create_symlink("../repo/profile.json", dir.path() / "links" / "relative.json");
    fs::create_symlink(dir.path() / "links" / "relative.json", dir.path() / "chain.json");
    fs::create_symlink(dir.path() / "repo" / "new.json", dir.path() / "dangling.json");

    for (const char* link : {"chain.json", "dangling.json"}) {
        auto r = export_profile((dir.path() / link).string(), state);
        ASSERT_TRUE(r) << r.error();
        // The returned path is the link as given, not the file it resolves to.
        EXPECT_EQ(*r, (dir.path() / link).string());
        EXPECT_TRUE(fs::is_symlink(dir.path() / link));
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "links" / "relative.json"));
    AppConfig expected = testing::sample_config();
    expected.ai_config->api_key = "";
    EXPECT_EQ(read_file(dir.path() / "repo" / "profile.json"),
              expected.to_json(json::Layout::Indented));
    EXPECT_EQ(read_file(dir.path() / "repo" / "new.json"),
              expected.to_json(json::Layout::Indented));
    EXPECT_EQ(names_in(dir.path() / "repo"),
              (std::vector<std::string>{"new.json", "profile.json"}));
}

// ENXIO is what a non-blocking open for writing gives on a FIFO with no reader.
TEST(ExportProfile, WritesIntoAFifoAndADeviceDirectly) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const std::string exported = AppConfig::defaults().to_json(json::Layout::Indented);
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Without a reader the write is refused at once rather than waited for.
    EXPECT_EQ(export_text(fifo, state), "No such device or address (os error 6)");

    // Open for both, so reads wait for data instead of ending while no writer is there.
    const int reader = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(reader, 0);
    std::string received;
    std::thread drain([&] {
        char buf[4096];
        // The loop stops on length, because the O_RDWR descriptor keeps a writer open and read
        // would never report end of file.
        for (ssize_t n;
             received.size() < exported.size() && (n = ::read(reader, buf, sizeof buf)) > 0;)
            received.append(buf, static_cast<std::size_t>(n));
    });
    EXPECT_EQ(export_text(fifo, state), "ok");
    drain.join();
    ::close(reader);
    EXPECT_EQ(received, exported);
    EXPECT_TRUE(fs::is_fifo(fifo));
    // The FIFO is still a FIFO, and no temporary file was made beside it.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pipe"});

    EXPECT_EQ(export_text("/dev/null", state), "ok");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A reader that leaves early must not take the host down with SIGPIPE.
TEST(ExportProfile, AFifoReaderThatLeavesGivesAnError) {
    TempDir dir;
    Guarded<AppConfig> state(testing::large_config(2000));  // more than a pipe holds
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDWR);  // reads wait for data
    ASSERT_GE(reader, 0);
    std::thread leave([&] {
        char buf[100];
        (void)!::read(reader, buf, sizeof buf);
        ::close(reader);
    });
    // The thread reads 100 bytes and then closes the only reader. The remaining writes fail with
    // EPIPE, which comes back as text while the test process keeps running.
    EXPECT_EQ(export_text(fifo, state), "Broken pipe (os error 32)");
    leave.join();
}

TEST(ExportProfile, ANulInThePathOrAFolderPathCreatesNothing) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const std::string base = dir.path().string();
    // An embedded NUL is refused, and even the sub folder is not made. A trailing slash or dot
    // names a folder, so no parents are created and ENOENT comes back. The bare root gives EISDIR.
    // The folder must be empty after every row.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {base + "/nul.json" + std::string(1, '\0') + ".evil",
         "file name contained an unexpected NUL byte"},
        {base + "/sub" + std::string(1, '\0') + "/p.json",
         "file name contained an unexpected NUL byte"},
        {base + "/new/folder/", "No such file or directory (os error 2)"},
        {base + "/new/folder/.", "No such file or directory (os error 2)"},
        {base + "/", "Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        auto r = export_profile(c.path, state);
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
        EXPECT_TRUE(fs::is_empty(dir.path())) << c.path;
    }
}

// Import checks the file type before reading. A FIFO and /dev/zero, which has no end, both give
// "not a regular file" at once. A folder keeps the OS text, and an embedded NUL is refused.
TEST(ImportProfile, RefusesWhatIsNoRegularFileWithoutReading) {
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir.path() / "nul.json", "{}");
    write_file(dir.path() / "folder" / "x", "");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        // Without a writer: answered at once, not when someone writes.
        {fifo.string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {(dir.path() / "folder").string(), "Is a directory (os error 21)"},
        {(dir.path() / "nul.json").string() + std::string(1, '\0') + ".evil",
         "file name contained an unexpected NUL byte"},
    };
    for (const auto& c : cases) {
        auto r = import_profile(c.path);
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
    }
}

}  // namespace
}  // namespace tandrel::config
