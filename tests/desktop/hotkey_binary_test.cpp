// The real binary: a shortcut's hot key, pressed with xdotool, types into the focused test
// window while the hot key's modifiers are still held, and nothing typed carries them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/harness.h"
#include "json/value.h"
#include "json/writer.h"
#include "probe.h"

namespace tandrel::testing {
namespace {

namespace fs = std::filesystem;

TEST(HotkeyThroughTheBinary, TypesIntoTheFocusedWindowWhileTheModifiersAreHeld) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/test-env.sh";
    unsetenv("TANDREL_DESKTOP");
    setenv("NO_AT_BRIDGE", "1", 1);
    const std::string typed = "Typed: d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80 {+}\tend\n";
    std::string root = make_temp_dir();
    {
        e2e::Host host(root);
        fs::create_directories(host.config_file().parent_path());
        e2e::write_file(host.config_file(), R"({"shortcuts":[{"id":"s1","name":"type",
            "trigger":{"kind":"hotkey","combo":"Ctrl+Alt+K"},
            "actions":[{"kind":"type_text","text":)" +
                                                json::to_string(json::Value(typed)) + R"(}],
            "paused":false,"createdAt":1,"updatedAt":1}]})");
        host.start();
        // A loaded machine starts the browser engine slowly.
        ASSERT_TRUE(e2e::eventually([] { return e2e::find_window("Tandrel") != 0; },
                                    std::chrono::seconds(60)))
            << "alive: " << host.alive() << "\n"
            << host.stderr_text();
        Probe probe("tandrel-probe-hotkey");

        // The key goes up at once, as a user's does; Ctrl and Alt stay down. The hot key is
        // armed just after the window shows: press again until it has fired once. Once any
        // text arrives the shortcut has fired; a slow machine only types slowly, and another
        // press would type it all a second time.
        std::string text;
        for (int attempt = 0; attempt < 10 && text.empty(); ++attempt) {
            ASSERT_EQ(run_command({"xdotool", "keydown", "ctrl+alt+k", "keyup", "k"}), 0);
            text = probe.text_once(typed, std::chrono::seconds(2));
            if (!text.empty() && text != typed) text = probe.text_once(typed);
            ASSERT_EQ(run_command({"xdotool", "keyup", "ctrl+alt"}), 0);
        }
        EXPECT_EQ(text, typed);
        for (const std::string& line : probe.events()) {
            if (line.rfind("key Control_", 0) == 0 || line.rfind("key Alt_", 0) == 0) continue;
            EXPECT_EQ(line.find(" ctrl"), std::string::npos) << line;
            EXPECT_EQ(line.find(" alt"), std::string::npos) << line;
        }
        host.stop();
        EXPECT_EQ(host.stderr_text().find("action sequence failed"), std::string::npos)
            << host.stderr_text();
    }
    remove_tree(root);
}

}  // namespace
}  // namespace tandrel::testing
