/*
 * Checks migrate_config, which brings a read configuration into the profile layout. It makes a
 * default profile when there is none, picks an active id that exists, and copies the active
 * profile's shortcuts into the top-level list. One loop runs a table of cases, and a second test
 * shows that no other field changes.
 */
#include <gtest/gtest.h>

#include "config/store.h"
#include "store/samples.h"

namespace tandrel::config {
namespace {

using testing::profile;
using testing::shortcut;

// One table row. The name is streamed into each failing expectation, in is the configuration
// before migration, and the other three fields are the profiles, active id and top-level shortcuts
// expected after it.
struct MigrateCase {
    const char* name;
    AppConfig in;
    std::vector<Profile> profiles;
    std::string active;
    std::vector<Shortcut> shortcuts;
};

// Builds an input from the three fields migration looks at and leaves every other field at its
// default.
AppConfig with(std::vector<Shortcut> top, std::vector<Profile> profiles, std::string active) {
    AppConfig c;
    c.shortcuts = std::move(top);
    c.profiles = std::move(profiles);
    c.active_profile_id = std::move(active);
    return c;
}

TEST(MigrateConfig, EstablishesTheProfileLayout) {
    const Shortcut a = shortcut("a"), b = shortcut("b"), c = shortcut("c");
    const Profile first = profile("p1", {a}), second = profile("p2", {b, c});
    const Profile twin = profile("p2", {a});  // same id as `second`, later in the list
    // Worked fallback: with active "gone" no profile matches, so p1 becomes active and the
    // top-level {c} is replaced by p1's {a}. In both no-profile rows the new profile is id
    // "default", name "Default", whatever id was active before.
    const MigrateCase cases[] = {
        {"no profiles: the top-level list becomes the default profile",
         with({a, b}, {}, "p9"),
         {Profile{"default", "Default", {a, b}}},
         "default",
         {a, b}},
        {"no profiles and no shortcuts",
         with({}, {}, "default"),
         {Profile{"default", "Default", {}}},
         "default",
         {}},
        {"an unknown active id falls back to the first profile",
         with({c}, {first, second}, "gone"),
         {first, second},
         "p1",
         {a}},
        {"ids differing in case do not match",
         with({}, {first, second}, "P2"),
         {first, second},
         "p1",
         {a}},
        {"the top-level list is replaced by the active profile's",
         with({a}, {first, second}, "p2"),
         {first, second},
         "p2",
         {b, c}},
        {"the first of two profiles with the same id is active",
         with({}, {first, second, twin}, "p2"),
         {first, second, twin},
         "p2",
         {b, c}},
    };
    for (const auto& t : cases) {
        // Each row migrates its own copy, so the const table is never changed.
        AppConfig c = t.in;
        migrate_config(c);
        EXPECT_EQ(c.profiles, t.profiles) << t.name;
        EXPECT_EQ(c.active_profile_id, t.active) << t.name;
        EXPECT_EQ(c.shortcuts, t.shortcuts) << t.name;
    }
}

// Clearing the top-level list and setting paused shows that migration refills only the list and
// leaves every other field exactly as it was read.
TEST(MigrateConfig, LeavesEverythingElseAsRead) {
    AppConfig c = testing::sample_config();
    c.paused = true;
    c.shortcuts.clear();
    AppConfig expected = c;
    // profiles[1] is the active "home" profile, so its shortcuts are what migration copies up.
    expected.shortcuts = c.profiles[1].shortcuts;
    migrate_config(c);
    EXPECT_EQ(c, expected);
}

}  // namespace
}  // namespace tandrel::config
