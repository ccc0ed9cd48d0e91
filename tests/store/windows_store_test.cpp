// The store on the Win32 file backend: paths from UTF-8 text reach the system as UTF-16, the
// system's own error texts, and the save and export rules where Windows has the same things.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/guarded.h"
#include "config/store.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

namespace fs = std::filesystem;
using platform::path_text;
using testing::read_file;
using testing::TempConfigHome;
using testing::TempDir;
using testing::write_file;

// Windows' and Wine's wording of the same messages.
bool is_one_of(const std::string& text, std::initializer_list<const char*> texts) {
    // Compares the text exactly against each accepted wording and returns true on the first match;
    // it returns false when none matches or the list is empty.
    for (const char* t : texts)
        if (text == t) return true;
    return false;
}
// These are two wordings each for code 2 and code 5, and every one ends with the code as "(os
// error N)".
const std::initializer_list<const char*> kNotFound = {
    "The system cannot find the file specified. (os error 2)", "File not found. (os error 2)"};
const std::initializer_list<const char*> kDenied = {"Access is denied. (os error 5)",
                                                    "Access denied. (os error 5)"};

// os_error_text gives the system message followed by "(os error N)", and importing a missing file
// must report the same not-found text.
TEST(WindowsFiles, ErrorTextsAreTheSystemMessageWithoutItsLineEndAndTheCode) {
    EXPECT_TRUE(is_one_of(platform::os_error_text(2), kNotFound)) << platform::os_error_text(2);
    EXPECT_TRUE(is_one_of(platform::os_error_text(5), kDenied)) << platform::os_error_text(5);
    TempDir dir;
    auto missing = import_profile(path_text(dir.path() / "none.json"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(is_one_of(missing.error(), kNotFound)) << missing.error();
}

// "café" must reach CreateFileW as U+00E9, not as the ANSI code page's reading of its bytes.
TEST(WindowsFiles, NonAsciiPathsFromTextReachTheSystemAsUtf16) {
    TempDir dir;
    Guarded<AppConfig> state(testing::sample_config());
    const std::string name = "caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80.json";  // café ☕ 😀
    // The subfolder "subü" does not exist yet, so the export must create it, and its name reaches
    // the system through the same conversion.
    const std::string target = path_text(dir.path()) + "\\sub\xC3\xBC\\" + name;
    auto written = export_profile(target, state);
    ASSERT_TRUE(written) << written.error();
    // The returned path is the text exactly as given.
    EXPECT_EQ(*written, target);

    const std::wstring wide_name = L"caf\u00e9 \u2615 \U0001F600.json";
    EXPECT_TRUE(fs::is_regular_file(dir.path() / L"sub\u00fc" / wide_name));
    // Listing the folder proves that exactly one file exists and that its name is the wide form,
    // not bytes read through a code page.
    std::vector<std::wstring> names;
    for (const auto& e : fs::directory_iterator(dir.path() / L"sub\u00fc"))
        names.push_back(e.path().filename().native());
    EXPECT_EQ(names, std::vector<std::wstring>{wide_name});

    // Reading back through the same UTF-8 path must find the file and give the sample's pause
    // hotkey.
    auto imported = import_profile(target);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->pause_hotkey, testing::sample_config().pause_hotkey);
}

TEST(WindowsFiles, AConfigurationFolderWithANonAsciiNameSavesAndLoads) {
    TempDir base;
    fs::create_directory(base.path() / L"\u00e9t\u00e9");
    // The configuration home sits inside a folder whose name has accented letters.
    TempConfigHome home(base.path() / L"\u00e9t\u00e9");
    const AppConfig config = testing::sample_config();
    ASSERT_TRUE(save_config_to_disk(config));
    // The saved file holds exactly the indented JSON, and no temporary file is left beside it.
    EXPECT_EQ(read_file(home.config_file()), config.to_json(json::Layout::Indented));
    EXPECT_FALSE(fs::exists(home.config_file().parent_path() / "shortcuts.json.tmp"));
    auto back = load_config_from_disk();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, config);
    // config_path() must carry the UTF-8 bytes of the folder name, so the name survived the
    // conversion to text.
    EXPECT_NE(path_text(config_path()).find("\xC3\xA9t\xC3\xA9"), std::string::npos)
        << path_text(config_path());
}

// Each thread saves its own configuration 40 times, and every save must succeed. At the end the
// file must be one of the two configurations whole, never a mix.
TEST(WindowsFiles, TwoThreadsSavingAtOnceAllSucceed) {
    TempConfigHome home;
    AppConfig a = testing::large_config(20), b = testing::large_config(21);
    // There is one error list per thread, so neither thread writes to the other's vector.
    std::vector<std::string> errors[2];
    auto saver = [&](int k) {
        for (int i = 0; i < 40; ++i) {
            if (Status s = save_config_to_disk(k ? b : a); !s) errors[k].push_back(s.error());
        }
    };
    std::thread t(saver, 1);
    saver(0);
    t.join();
    EXPECT_TRUE(errors[0].empty()) << errors[0].front();
    EXPECT_TRUE(errors[1].empty()) << errors[1].front();
    auto read = AppConfig::from_json_text(read_file(home.config_file()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(*read == a || *read == b);
}

// The other instance of the test below: saves while its parent does, and exits with the number
// of saves that failed.
TEST(WindowsFiles, SaverChild) {
    // The child is only started with TANDREL_SAVER_CHILD set, so in a normal run this test skips.
    if (!std::getenv("TANDREL_SAVER_CHILD")) GTEST_SKIP() << "runs only as the child below";
    AppConfig mine = testing::large_config(22);
    int failed = 0;
    for (int i = 0; i < 60; ++i)
        failed += save_config_to_disk(mine) ? 0 : 1;
    // std::exit hands the failure count to the parent as the exit code, where 0 means every save
    // succeeded.
    std::exit(failed);
}

// Two instances saving at once take turns through the lock file: no save of either fails.
TEST(WindowsFiles, TwoProcessesSavingAtOnceNeitherFail) {
    TempConfigHome home;  // the registry's folder: the child sees the same one
    wchar_t exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    // The first token is the quoted executable path, and the filter makes the child run only
    // SaverChild.
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=WindowsFiles.SaverChild";
    // The child inherits the environment when CreateProcessW starts it. So the variable is set
    // just before the call and cleared right after, which keeps it out of the parent for the rest
    // of the run.
    ASSERT_TRUE(SetEnvironmentVariableW(L"TANDREL_SAVER_CHILD", L"1"));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"TANDREL_SAVER_CHILD", nullptr);
    ASSERT_TRUE(started);
    // Configuration 21 is saved here and 22 in the child, so the final file must be one of the
    // two.
    const AppConfig ours = testing::large_config(21);
    std::vector<std::string> errors;
    for (int i = 0; i < 60; ++i) {
        if (Status s = save_config_to_disk(ours); !s) errors.push_back(s.error());
    }
    // The parent waits before reading the exit code, so the count is final.
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Starting at 1 makes the check fail if GetExitCodeProcess does not fill the value in.
    DWORD child_failures = 1;
    GetExitCodeProcess(pi.hProcess, &child_failures);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(child_failures, 0u);
    auto read = AppConfig::from_json_text(read_file(home.config_file()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(*read == ours || *read == testing::large_config(22));
}

TEST(WindowsFiles, AnUnreadableFileIsKeptBeforeTheFirstSave) {
    TempConfigHome home;
    // Loading this file must fail, which the assert checks, so the first save finds an unreadable
    // file in place.
    write_file(home.config_file(), "{\"paused\": \"yes\"}");
    ASSERT_FALSE(load_config_from_disk());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(save_config_to_disk(AppConfig::defaults()));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The kept copy is the configuration path with ".unreadable" appended, built on the wide
    // native string.
    const fs::path kept = home.config_file().native() + L".unreadable";
    EXPECT_EQ(read_file(kept), "{\"paused\": \"yes\"}");
    EXPECT_EQ(read_file(home.config_file()), AppConfig::defaults().to_json(json::Layout::Indented));
    // rfind at position 0 can only match at the start, so this checks that the message begins with
    // the prefix.
    EXPECT_EQ(said.rfind("[tandrel] ", 0), 0u) << said;
    EXPECT_NE(said.find(path_text(kept)), std::string::npos) << said;
}

TEST(WindowsFiles, ARefusedRenameKeepsTheTemporaryFile) {
    TempConfigHome home;
    // Writing a file inside the configuration path turns that path into a folder, so the final
    // rename onto it is refused.
    write_file(home.config_file() / "keep", "x");  // a folder where the file should be
    Status s = save_config_to_disk(AppConfig{});
    ASSERT_FALSE(s);
    // The error names the failed step, and the temporary file keeps exactly what would have been
    // saved.
    EXPECT_EQ(s.error().rfind("rename: ", 0), 0u) << s.error();
    EXPECT_EQ(read_file(home.config_file().parent_path() / "shortcuts.json.tmp"),
              AppConfig{}.to_json(json::Layout::Indented));
}

// What the plain write (create or truncate) answers for `p`: empty when it would succeed.
std::string plain_write_refusal(const fs::path& p) {
    // CREATE_ALWAYS creates or truncates, so a successful probe empties the file, which is why
    // callers pass a file they can spare.
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return platform::os_error_text(int(GetLastError()));
    CloseHandle(h);
    return "";
}

// Refused exactly when the plain write is: a read-only file (Wine running as root writes it
// anyway, and so must the export then), and a file another handle holds without sharing.
TEST(WindowsFiles, ExportRefusesWhatThePlainWriteRefuses) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const fs::path probe = dir.path() / "probe.json", ro = dir.path() / "ro.json";
    // Both files are made read-only. probe is given up to learn how the system treats such a file,
    // and ro receives the export.
    for (const fs::path& p : {probe, ro}) {
        write_file(p, "keep");
        ASSERT_TRUE(SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    const std::string plain = plain_write_refusal(probe);
    auto r = export_profile(path_text(ro), state);
    // When the system lets the plain write through, the export must succeed as well. Otherwise it
    // must fail with the identical text and leave ro as it was.
    if (plain.empty()) {
        EXPECT_TRUE(r) << r.error();
    } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), plain);
        EXPECT_TRUE(is_one_of(r.error(), kDenied)) << r.error();
        EXPECT_EQ(read_file(ro), "keep");
    }
    for (const fs::path& p : {probe, ro})
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);

    const fs::path held = dir.path() / "held.json";
    write_file(held, "keep");
    // Share mode 0 lets no other handle open the file. So while h is open the export must fail
    // with the sharing-violation text, and the content must stay.
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto shared = export_profile(path_text(held), state);
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), platform::os_error_text(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    EXPECT_EQ(read_file(held), "keep");
}

// Every file in a folder.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(path_text(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Where only the temporary file beside the target or its rename is refused, the target is
// written directly: a name the temporary file's suffix makes too long, and a file that another
// program holds open, sharing writing but not deletion.
TEST(WindowsFiles, ExportWritesDirectlyWhereOnlyTheTemporaryFileOrItsRenameIsRefused) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    const std::string exported = AppConfig::defaults().to_json(json::Layout::Indented);
    // These lengths are close to the 255-character limit for one name, and each target gets its
    // own folder so names_in sees only that target.
    for (std::size_t n : {241u, 250u, 255u}) {
        const fs::path target = dir.path() / ("n" + std::to_string(n)) / std::wstring(n, L'a');
        // Each target is exported twice: the first export creates the file, and the second
        // replaces it.
        for (const char* round : {"new", "over itself"}) {
            auto r = export_profile(path_text(target), state);
            EXPECT_TRUE(r) << n << " characters, " << round << ": " << r.error();
        }
        EXPECT_EQ(read_file(target), exported) << n;
        // Only the target remains, so no temporary file was left behind.
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>(1, std::string(n, 'a')));
    }
    // What the plain write refuses too fails with its text.
    const fs::path too_long = dir.path() / std::wstring(256, L'a');
    // 256 characters is one more than a single name may hold.
    auto refused = export_profile(path_text(too_long), state);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), plain_write_refusal(too_long));

    const fs::path held = dir.path() / "held" / "held.json";
    write_file(held, "old");
    // The handle shares reading and writing but not deletion, so a direct write is allowed while
    // replacing the file by rename is not.
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto shared = export_profile(path_text(held), state);
    // The handle is closed before the asserts, so a failed ASSERT does not return with it still
    // open.
    CloseHandle(h);
    ASSERT_TRUE(shared) << shared.error();
    EXPECT_EQ(read_file(held), exported);
    EXPECT_EQ(names_in(held.parent_path()), std::vector<std::string>{"held.json"});
}

TEST(WindowsFiles, ExportReplacesAFileWholeAndWritesADeviceDirectly) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());

    // Rewritten whole, nothing left beside.
    const fs::path plain = dir.path() / "p.json";
    // 50000 bytes is longer than the exported JSON, so a write that kept the old length would
    // leave x's behind.
    write_file(plain, std::string(50000, 'x'));
    ASSERT_TRUE(export_profile(path_text(plain), state));
    EXPECT_EQ(read_file(plain), AppConfig::defaults().to_json(json::Layout::Indented));
    // The folder holds only p.json, so nothing was written beside it.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"p.json"});

    // NUL is a device, and the export must write to it directly.
    EXPECT_TRUE(export_profile("NUL", state));
}

TEST(WindowsFiles, ImportRefusesADeviceAndNulsOrFolderPathsCreateNothing) {
    TempDir dir;
    Guarded<AppConfig> state(AppConfig::defaults());
    // Import accepts only regular files, so the NUL device is refused.
    auto device = import_profile("NUL");
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error(), "not a regular file");

    const std::string base = path_text(dir.path());
    // A name with an embedded NUL must not be cut short to nul.json, and a path ending in a
    // separator names a folder. Both exports must fail and create nothing, not even new\folder.
    for (const std::string& path :
         {base + "\\nul.json" + std::string(1, '\0') + ".evil", base + "\\new\\folder\\"}) {
        auto r = export_profile(path, state);
        EXPECT_FALSE(r) << path;
        EXPECT_TRUE(fs::is_empty(dir.path())) << path;
    }
    // Import reports an embedded NUL with its own text.
    auto nul = import_profile(base + "\\x.json" + std::string(1, '\0'));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), "file name contained an unexpected NUL byte");
}

}  // namespace
}  // namespace tandrel::config
