/*
 * Checks the Windows monitor and theme builtins against the live system. The primary monitor must
 * match the screen metrics and appear in all_monitors, monitor_at must fall back to the nearest
 * monitor, and system_theme must follow the per-user AppsUseLightTheme registry value.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "shell/windows/builtins.h"

namespace tandrel::shell::windows {
namespace {

TEST(WindowsMonitors, PrimaryIsAtTheOriginAndAmongAll) {
    auto all = all_monitors();
    ASSERT_FALSE(all.empty());
    auto primary = primary_monitor();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->bounds.x, 0);
    EXPECT_EQ(primary->bounds.y, 0);
    EXPECT_EQ(primary->bounds.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(primary->bounds.height, GetSystemMetrics(SM_CYSCREEN));
    // The work area leaves out space such as the taskbar, so it can be smaller than the bounds but
    // never taller.
    EXPECT_LE(primary->work_area.height, primary->bounds.height);
    EXPECT_GE(primary->scale_factor, 1.0);
    ASSERT_TRUE(primary->name);
    bool listed = false;
    for (const auto& m : all)
        listed = listed || m.name == primary->name;
    EXPECT_TRUE(listed);
}

TEST(WindowsMonitors, APointFarOutsideGetsTheNearestMonitor) {
    auto inside = monitor_at(1, 1);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->name, primary_monitor()->name);
    // Wine's test display has one monitor, so that is the nearest.
    auto outside = monitor_at(-100000, -100000);
    ASSERT_TRUE(outside);
    if (all_monitors().size() == 1) {
        EXPECT_EQ(outside->name, inside->name);
    }
}

TEST(WindowsTheme, FollowsTheUsersAppSetting) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                        nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // A value of 0 must read as dark and 1 as light.
    for (DWORD light : {0u, 1u}) {
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&light), sizeof(light));
        EXPECT_EQ(system_theme(), light ? "light" : "dark");
    }
    // With the value deleted, the theme reads as light.
    RegDeleteValueW(key, L"AppsUseLightTheme");
    EXPECT_EQ(system_theme(), "light");
    RegCloseKey(key);
}

}  // namespace
}  // namespace tandrel::shell::windows
