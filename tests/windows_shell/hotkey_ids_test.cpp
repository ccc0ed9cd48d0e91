// Hot-key ids: which id a registration takes, and that a press is delivered only to the
// combination whose keys it carries.
#include <windows.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "shell/windows/win_hotkeys.h"

namespace tandrel::shell::windows {
namespace {

std::vector<int> ids_from(int first, int last) {
    std::vector<int> ids(static_cast<std::size_t>(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

TEST(HotkeyIds, TheSmallestFreeIdInTheApplicationRange) {
    const struct {
        std::vector<int> used;
        int id;
    } cases[] = {
        {{}, 1},
        {{1, 2, 3}, 4},
        {{2, 3}, 1},
        {{1, 3}, 2},
        {{5, 1, 4, 2, 3}, 6},
        {{1, 1, 2}, 3},
        {ids_from(1, 0xBFFE), 0xBFFF},
        {ids_from(1, 0xBFFF), 0},  // every id taken
        {ids_from(2, 0xBFFF), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(free_hotkey_id(c.used), c.id) << c.used.size() << " ids in use";
}

// Presses the service's window receives, as Windows posts them: the id, and the keys in the
// parameter (modifier flags low, virtual key high).
void post_press(const WinHotkeyService& service, int id, UINT modifiers, UINT vk) {
    PostMessageW(service.window(), WM_HOTKEY, static_cast<WPARAM>(id), MAKELPARAM(modifiers, vk));
}

void deliver_posted() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// A press still queued when the table is registered again carries the keys of the id's earlier
// holder: it reaches the handler only for those keys.
TEST(HotkeyIds, AQueuedPressReachesOnlyTheCombinationWhoseKeysItCarries) {
    constexpr UINT kMods = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
    WinHotkeyService service;
    std::vector<std::string> seen;
    service.set_handler([&](const KeyCombo& c, KeyState state) {
        if (state == KeyState::Pressed) seen.push_back(c.to_string());
    });
    const KeyCombo a{kControl | kAlt | kShift, Code::F17}, b{kControl | kAlt | kShift, Code::F18};
    ASSERT_TRUE(service.register_combo(a));
    for (int id = 1; id <= 8; ++id)
        post_press(service, id, kMods, VK_F17);
    deliver_posted();
    EXPECT_EQ(seen, std::vector<std::string>{a.to_string()});  // only under a's own id

    seen.clear();
    for (int id = 1; id <= 8; ++id)
        post_press(service, id, kMods, VK_F17);
    ASSERT_TRUE(service.unregister_all());
    ASSERT_TRUE(service.register_combo(b));
    deliver_posted();
    EXPECT_TRUE(seen.empty()) << seen.front();

    for (int id = 1; id <= 8; ++id)
        post_press(service, id, kMods, VK_F18);
    deliver_posted();
    EXPECT_EQ(seen, std::vector<std::string>{b.to_string()});
    ASSERT_TRUE(service.unregister_all());
}

}  // namespace
}  // namespace tandrel::shell::windows
