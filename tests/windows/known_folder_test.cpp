/*
 * Checks that roaming_app_data() follows the AppData value in the registry, gives nothing when
 * that folder is missing, and by default gives an existing absolute folder named Roaming. The
 * fixture gives each test an empty folder under the temp path, removing anything left there by an
 * earlier run first.
 */
#include "platform/known_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "windows/roaming_app_data.h"

namespace tandrel::platform {
namespace {

namespace fs = std::filesystem;

class KnownFolder : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t buf[MAX_PATH + 1];
        // n counts characters without the terminator, so the wstring takes exactly the path.
        DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        ASSERT_GT(n, 0u);
        root_ = fs::path(std::wstring(buf, n)) / L"tandrel-known-folder";
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(KnownFolder, FollowsTheRoamingAppDataOfTheRegistry) {
    // Beyond Latin-1 and beyond the Basic Multilingual Plane: no code page can carry this name.
    const fs::path folder = root_ / L"caf\u00e9 \u0394 \U0001D11E";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    testing::ScopedRoamingAppData moved(folder);
    auto got = roaming_app_data();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->native(), folder.native());
}

TEST_F(KnownFolder, MissingFolderGivesNothing) {
    // The folder is never created, so the registry points at nothing that exists.
    testing::ScopedRoamingAppData moved(root_ / L"gone");
    EXPECT_EQ(roaming_app_data(), std::nullopt);
}

TEST(KnownFolderDefault, IsTheProfilesAbsoluteAppData) {
    auto got = roaming_app_data();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->is_absolute()) << got->string();
    EXPECT_EQ(got->filename(), L"Roaming");
    EXPECT_TRUE(fs::is_directory(*got));
}

}  // namespace
}  // namespace tandrel::platform
