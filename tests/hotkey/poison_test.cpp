// Its own executable: a poisoned map stays poisoned for the rest of the process.
#include <gtest/gtest.h>

#include <stdexcept>

#include "hotkey/host_fixture.h"
#include "hotkey/hotkey_map.h"
#include "hotkey/registration.h"

namespace tandrel::testing {
namespace {

TEST_F(HotkeyHost, APoisonedMapFailsRegistrationAndSilencesPresses) {
    start(config::AppConfig::defaults());
    try {
        (void)hotkey::HOTKEY_MAP.with([](hotkey::HotkeyMap&) { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(press("Ctrl+Alt+P"));  // still registered with the service
    wait_tasks();
    EXPECT_FALSE(running_config().paused);
    EXPECT_TRUE(host().events().empty());

    Status s = hotkey::register_hotkeys(host().app(), config::AppConfig::defaults());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "poisoned lock: another task failed inside");
    EXPECT_TRUE(registered().empty());  // unregistering came first and stands
}

}  // namespace
}  // namespace tandrel::testing
