// The real binary's hot keys, let go the way people and tools let go of them: the modifiers
// come up at once, 12, 60 or 300 ms after the key, or only after the action. Whenever they do,
// the action leaves the keyboard as the test's hands leave it, and what is typed next arrives
// plain; also when the action fails half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "probe.h"
#include "user_keyboard.h"

namespace tandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Source = UserKeyboard::Source;

constexpr xcb_keysym_t kControlL = 0xffe3, kAltL = 0xffe9;
constexpr int kHeld = -1;  // the modifiers go up only once the action has ended

std::size_t count_lines(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.find(part) != std::string::npos;
    return n;
}

std::string codes_text(const std::vector<xcb_keycode_t>& codes) {
    std::string out;
    for (auto c : codes)
        out += std::to_string(c) + " ";
    return out;
}

class HotkeyRelease : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/test-env.sh";
        unsetenv("TANDREL_DESKTOP");
        setenv("NO_AT_BRIDGE", "1", 1);
        host_ = std::make_unique<e2e::Host>(root_);
        fs::create_directories(host_->config_file().parent_path());
        fs::create_directories(host_->bin_dir());
        // Every shortcut that succeeds ends by opening a URL: the opener marks its end.
        e2e::write_file(host_->bin_dir() / "xdg-open",
                        "#!/bin/sh\necho \"$1\" >> '" + (root_ / "ends").string() + "'\n");
        fs::permissions(host_->bin_dir() / "xdg-open", fs::perms::owner_all);
        e2e::write_file(host_->config_file(), R"({"shortcuts":[
            {"id":"k","name":"type","trigger":{"kind":"hotkey","combo":"Ctrl+Alt+K"},
             "actions":[{"kind":"type_text","text":"q"},{"kind":"run_url","url":"x-end:k"}],
             "paused":false,"createdAt":1,"updatedAt":1},
            {"id":"j","name":"keys","trigger":{"kind":"hotkey","combo":"Ctrl+Alt+J"},
             "actions":[{"kind":"send_keys","combo":"Shift+w"},{"kind":"run_url","url":"x-end:j"}],
             "paused":false,"createdAt":1,"updatedAt":1},
            {"id":"f","name":"fails","trigger":{"kind":"hotkey","combo":"Ctrl+Alt+F"},
             "actions":[{"kind":"type_text","text":"q"},
                        {"kind":"activate_app","name":"tandrel-no-such-app"},
                        {"kind":"type_text","text":"never"}],
             "paused":false,"createdAt":1,"updatedAt":1}]})");
        host_->start();
        // A loaded machine starts the browser engine slowly.
        ASSERT_TRUE(e2e::eventually([] { return e2e::find_window("Tandrel") != 0; }, 60s))
            << host_->stderr_text();
        probe_ = std::make_unique<Probe>("tandrel-probe-release");
        // The hot keys are armed just after the window shows: press until one has acted. A
        // press before that is lost, not kept.
        for (int attempt = 0; attempt < 10 && ends() == 0; ++attempt) {
            press(Source::Xtest, 'k', 0, 0);
            e2e::eventually([&] { return ends() > 0; }, 5s);
        }
        ASSERT_EQ(ends(), 1u) << host_->stderr_text();
        typed_ = probe_->text_once("q");
        ASSERT_EQ(typed_, "q");
    }

    void TearDown() override {
        probe_.reset();
        if (host_) host_->stop();
        host_.reset();
        remove_tree(root_.string());
    }

    // Actions that ended: by their last action or by a failure.
    std::size_t ends() {
        return count_lines(e2e::read_file(root_ / "ends"), "x-end:") +
               count_lines(host_->stderr_text(), "action sequence failed");
    }

    // Ctrl+Alt+<key>: the modifiers and the key go down; `mods_ms` after the key went down the
    // modifiers come up (not with kHeld), `key_ms` after it the key.
    void press(Source from, xcb_keysym_t key, int mods_ms, int key_ms) {
        std::chrono::steady_clock::time_point down;
        auto at = [&](int ms) {
            std::this_thread::sleep_until(down + std::chrono::milliseconds(ms));
        };
        kb_.key(from, kControlL, true);
        kb_.key(from, kAltL, true);
        kb_.key(from, key, true);
        down = std::chrono::steady_clock::now();
        auto mods_up = [&] {
            at(mods_ms);
            kb_.key(from, kAltL, false);
            kb_.key(from, kControlL, false);
        };
        if (mods_ms != kHeld && mods_ms < key_ms) mods_up();
        at(key_ms);
        kb_.key(from, key, false);
        if (mods_ms != kHeld && mods_ms >= key_ms) mods_up();
    }

    fs::path root_ = make_temp_dir();
    std::unique_ptr<e2e::Host> host_;
    std::unique_ptr<Probe> probe_;
    UserKeyboard kb_;
    std::string typed_;
};

TEST_F(HotkeyRelease, TheKeyboardIsLeftAsTheHandsLeaveIt) {
    struct Row {
        const char* name;
        Source from;
        xcb_keysym_t key;
        int mods_ms;  // when the modifiers come up, after the key went down
        int key_ms;   // when the key comes up
        const char* typed;
    };
    // The key held 400 ms: the action waits for it, and the modifiers come up meanwhile. Or the
    // key up at once and the modifiers after it, as xdotool lets go of them.
    const std::vector<Row> rows = {
        {"tool, modifiers up at once", Source::Xtest, 'k', 0, 400, "q"},
        {"tool, 12 ms", Source::Xtest, 'j', 12, 400, "W"},
        {"tool, 60 ms", Source::Xtest, 'k', 60, 400, "q"},
        {"tool, 300 ms", Source::Xtest, 'j', 300, 400, "W"},
        {"tool, key up first", Source::Xtest, 'k', 12, 0, "q"},
        {"tool, held through the action", Source::Xtest, 'j', kHeld, 0, "W"},
        {"hands, modifiers up at once", Source::Device, 'j', 0, 400, "W"},
        {"hands, 12 ms", Source::Device, 'k', 12, 400, "q"},
        {"hands, 60 ms", Source::Device, 'j', 60, 400, "W"},
        {"hands, 300 ms", Source::Device, 'k', 300, 400, "q"},
        {"hands, key up first", Source::Device, 'j', 12, 0, "W"},
        {"hands, held through the action", Source::Device, 'k', kHeld, 0, "q"},
        {"tool, the sequence fails half-way", Source::Xtest, 'f', 60, 400, "q"},
        {"hands, the sequence fails half-way", Source::Device, 'f', kHeld, 0, "q"},
        // The key held well past the wait for it (1.5 s): the action fails before it types.
        {"tool, the action fails", Source::Xtest, 'k', 300, 3000, ""},
        {"hands, the action fails", Source::Device, 'k', kHeld, 3000, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t ended = ends();
        std::size_t lines = probe_->events().size();
        press(row.from, row.key, row.mods_ms, row.key_ms);
        ASSERT_TRUE(e2e::eventually([&] { return ends() > ended; }, 20s)) << host_->stderr_text();
        if (row.mods_ms == kHeld) {
            // Hands still on the modifiers keep them down; a tool's hold the server cannot
            // tell from the action's own keys, so it is not taken up again.
            auto expected = row.from == Source::Device
                                ? std::vector<xcb_keycode_t>{kb_.code(kControlL), kb_.code(kAltL)}
                                : std::vector<xcb_keycode_t>{};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(codes_text(kb_.down_on_core()), codes_text(expected));
            kb_.key(row.from, kAltL, false);
            kb_.key(row.from, kControlL, false);
        }
        EXPECT_EQ(codes_text(kb_.down_on_core()), "");
        EXPECT_EQ(codes_text(kb_.down_on(Source::Xtest)), "");
        EXPECT_EQ(codes_text(kb_.down_on(Source::Device)), "");

        for (xcb_keysym_t c : {'a', 'b', 'c'})
            kb_.tap(row.from, c);
        typed_ += std::string(row.typed) + "abc";
        EXPECT_EQ(probe_->text_once(typed_), typed_);
        auto events = probe_->events();
        for (std::size_t i = lines; i < events.size(); ++i) {
            const std::string& line = events[i];
            if (line.rfind("key Control_", 0) == 0 || line.rfind("key Alt_", 0) == 0) continue;
            EXPECT_EQ(line.find(" ctrl"), std::string::npos) << line;
            EXPECT_EQ(line.find(" alt"), std::string::npos) << line;
        }
        typed_ = probe_->text_once(typed_, 0ms);  // a failed row must not spoil the next
        kb_.release_all();
    }
}

}  // namespace
}  // namespace tandrel::testing
