// The X11 hot-key service against the test display: grabs, refusals, presses with and
// without NumLock, the shared table and calls from other threads.
// gtest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#undef Status

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/main_thread.h"
#include "shell/gtk/x11_hotkeys.h"
#include "shell/page_hotkey.h"

namespace tandrel::shell::gtk {
namespace {

// Dereferences without a check, so only texts that parse_page_hotkey accepts belong here.
KeyCombo combo(const char* text) {
    return *parse_page_hotkey(text);
}

// One call to the host handler, kept in order of arrival.
struct Press {
    KeyCombo combo;
    KeyState state;
};

class X11Hotkeys : public ::testing::Test {
protected:
    // Runs once for the suite; ready_ stays false when DISPLAY is unset, GTK cannot open it, or
    // the default display is not X11, and every SetUp then fails.
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr)) {
            mark_main_thread();
            ready_ = GDK_IS_X11_DISPLAY(gdk_display_get_default());
        }
    }

    void SetUp() override {
        // A missing display is a failure, not a skip: the test command provides one.
        ASSERT_TRUE(ready_) << "no X11 display: run these tests under scripts/test-env.sh";
        service_ = std::make_unique<X11HotkeyService>(gdk_display_get_default());
        // Every press and every release is appended, so tests can check both their order and their
        // state.
        service_->set_handler([this](const KeyCombo& c, KeyState s) {
            presses_.push_back({c, s});
        });
    }

    void TearDown() override { service_.reset(); }

    // Types keys with xdotool while the main loop runs, until `done` holds.
    template <class Pred>
    bool type_until(const std::string& keys, Pred done) {
        return xdotool_until("key " + keys, done);
    }

    template <class Pred>
    bool xdotool_until(const std::string& args, Pred done) {
        // xdotool runs on another thread so that this thread can keep iterating the main loop
        // while the keys are typed.
        auto typed = std::async(std::launch::async, [args] {
            std::string cmd = "xdotool " + args;
            return std::system(cmd.c_str());
        });
        return pump_until([&] {
            // done() counts only once xdotool has exited, that is once every key has been sent;
            // the exit code of std::system is ignored.
            return typed.wait_for(std::chrono::seconds(0)) == std::future_status::ready && done();
        });
    }

    template <class Pred>
    static bool pump_until(Pred done) {
        // The ten-second limit returns false instead of hanging, so the caller's assertion fails.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            // Drains every pending main-loop source without blocking (FALSE), then checks done and
            // sleeps 5 ms between rounds.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Counts only Released entries; used as the completion signal where a held key could add extra
    // entries.
    std::size_t releases() const {
        return std::count_if(presses_.begin(), presses_.end(),
                             [](const Press& p) { return p.state == KeyState::Released; });
    }

    // Shared by every test of the suite and set only in SetUpTestSuite.
    static inline bool ready_ = false;
    std::unique_ptr<X11HotkeyService> service_;
    std::vector<Press> presses_;
};

TEST_F(X11Hotkeys, OneTableForHostAndPageEachCombinationHeldOnce) {
    ASSERT_TRUE(service_->register_combo(combo("Ctrl+Alt+F7")));
    // A second registration of the same combination fails, and its error names the modifiers Alt
    // before Control.
    auto again = service_->register_combo(combo("Ctrl+Alt+F7"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "hot key Alt+Control+F7 is already registered");
    // Page and host registrations share one table, so a page spelling of the same combination is
    // refused as well.
    auto page = service_->register_page(combo("ctrl+alt+f7"), "ctrl+alt+f7", {});
    EXPECT_FALSE(page);
    ASSERT_TRUE(service_->register_page(combo("Ctrl+Alt+F6"), "Ctrl+Alt+F6", {}));
    EXPECT_TRUE(service_->is_registered(combo("Ctrl+Alt+F6")));

    // Unregister-all drops both sides' keys, and they can be taken again.
    ASSERT_TRUE(service_->unregister_all());
    EXPECT_FALSE(service_->is_registered(combo("Ctrl+Alt+F7")));
    EXPECT_FALSE(service_->is_registered(combo("Ctrl+Alt+F6")));
    EXPECT_TRUE(service_->register_combo(combo("Ctrl+Alt+F7")));
}

TEST_F(X11Hotkeys, ACombinationGrabbedByAnotherProgramIsRefusedWithoutDying) {
    // A second Xlib connection acts as another client; its grab of Ctrl+Shift+F8 on the root
    // window makes the service's grab fail.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    KeyCode f8 = XKeysymToKeycode(other, XK_F8);
    XGrabKey(other, f8, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    // XSync makes sure the grab has reached the server before the service tries its own.
    XSync(other, False);

    auto taken = service_->register_combo(combo("Ctrl+Shift+F8"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "hot key Control+Shift+F8 is taken by another program");
    EXPECT_FALSE(service_->is_registered(combo("Ctrl+Shift+F8")));

    // Closing the connection drops its grab, which the retry loop below waits for.
    XCloseDisplay(other);
    // Nothing half-grabbed was left behind: once free it registers.
    EXPECT_TRUE(pump_until([&] { return bool(service_->register_combo(combo("Ctrl+Shift+F8"))); }));
}

TEST_F(X11Hotkeys, PressesReachTheHandlerAlsoWithNumLockAndCapsLockOn) {
    ASSERT_TRUE(service_->register_combo(combo("Ctrl+Alt+J")));
    // A single xdotool stroke gives a press and then a release, so two entries are awaited.
    ASSERT_TRUE(type_until("ctrl+alt+j", [&] { return presses_.size() >= 2; }));
    EXPECT_EQ(presses_[0].combo, combo("Ctrl+Alt+J"));
    EXPECT_EQ(presses_[0].state, KeyState::Pressed);
    EXPECT_EQ(presses_[1].state, KeyState::Released);

    presses_.clear();
    // With NumLock and CapsLock on, the event state carries extra lock bits, and the press must
    // still match Ctrl+Alt+J.
    bool fired = type_until("Num_Lock Caps_Lock ctrl+alt+j", [&] { return !presses_.empty(); });
    // Both locks are toggled back before the assertion, so a failure does not leave them on for
    // later tests.
    std::system("xdotool key Num_Lock Caps_Lock");
    ASSERT_TRUE(fired);
    EXPECT_EQ(presses_[0].combo, combo("Ctrl+Alt+J"));
}

TEST_F(X11Hotkeys, AHeldCombinationIsOnePressUntilItsKeyGoesUp) {
    // Held past the server's autorepeat delay (660 ms by default), the key repeats.
    ASSERT_TRUE(service_->register_combo(combo("Ctrl+Alt+K")));
    // The keydown is held 1.2 s, past the autorepeat delay, and is then followed by a second full
    // stroke; two pairs and no more are expected, so repeats must not add entries.
    ASSERT_TRUE(
        xdotool_until("keydown ctrl+alt+k sleep 1.2 keyup k keyup ctrl+alt "
                      "key ctrl+alt+k",
                      [&] { return releases() == 2; }));
    // Events come in order, so the second release means every press before it is in.
    ASSERT_EQ(presses_.size(), 4u);
    EXPECT_EQ(presses_[0].state, KeyState::Pressed);
    EXPECT_EQ(presses_[1].state, KeyState::Released);
    EXPECT_EQ(presses_[2].state, KeyState::Pressed);
    EXPECT_EQ(presses_[3].state, KeyState::Released);
}

TEST_F(X11Hotkeys, PagePressesGoToThePageSinkAndTheHostHandlerBoth) {
    std::vector<std::string> page;
    // The page sink receives the text as it was registered, not the parsed combination.
    ASSERT_TRUE(service_->register_page(combo("Ctrl+Alt+U"), "CmdOrCtrl+Alt+U",
                                        [&](const std::string& text, KeyState s) {
                                            if (s == KeyState::Pressed) page.push_back(text);
                                        }));
    // One press reaches both callbacks; waiting for both keeps the reads below off empty vectors.
    ASSERT_TRUE(type_until("ctrl+alt+u", [&] { return !page.empty() && !presses_.empty(); }));
    EXPECT_EQ(page[0], "CmdOrCtrl+Alt+U");
    EXPECT_EQ(presses_[0].combo, combo("Ctrl+Alt+U"));
}

TEST_F(X11Hotkeys, CallsFromAWorkerRunOnTheMainThreadWhileTheWorkerWaits) {
    std::atomic<bool> done{false};
    // Starts as an error so that a worker that never ran leaves result false.
    Status result = err("not run");
    std::thread worker([&] {
        // result is written by the worker and read only after join, which orders the two accesses.
        result = service_->register_combo(combo("Ctrl+Alt+F11"));
        done = true;
    });
    // The worker cannot finish without the main loop.
    EXPECT_TRUE(pump_until([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(service_->is_registered(combo("Ctrl+Alt+F11")));
}

}  // namespace
}  // namespace tandrel::shell::gtk
