// How soon a hot key's action types, on the X display ($DISPLAY, e.g. inside
// scripts/test-env.sh):
//   bash scripts/test-env.sh build/bench/desktop/hotkey_latency_bench [samples]
// A grab stands for the host's hot-key service: on Ctrl+Alt+K it has the X11 desktop backend
// type "q" into a focused test window. The bench presses the hot key through XTEST, lets go of
// the modifiers, then of K, and times the release of K until the server takes the first key of
// the action. The floor, in the same run and the same units: a key press sent straight through
// XTEST until the server takes it. Both are timed from the moment the bench sends to the moment
// a watching connection receives the server's raw event.
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "probe.h"
#include "user_keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tandrel::testing::UserKeyboard;
using Source = UserKeyboard::Source;

constexpr xcb_keysym_t kControlL = 0xffe3, kAltL = 0xffe9;

// Receives the server's raw key events on a connection of its own, each with the time it came.
class RawWatch {
public:
    RawWatch() : c_(xcb_connect(nullptr, nullptr)) {
        opcode_ = xcb_get_extension_data(c_, &xcb_input_id)->major_opcode;
        std::free(
            xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_input_xi_select_events(c_, root, 1, &mask.head);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        thread_ = std::thread([this] { run(); });
    }
    ~RawWatch() {
        xcb_disconnect(c_);  // ends the wait of the thread
        thread_.join();
    }

    // The time the next raw event of `code` (pressed or released) came after `after`.
    Clock::time_point wait(xcb_keycode_t code, bool down, Clock::time_point after) {
        std::unique_lock lock(mutex_);
        Clock::time_point found{};
        arrived_.wait_for(lock, 5s, [&] {
            for (const Seen& s : seen_)
                if (s.code == code && s.down == down && s.at > after) {
                    found = s.at;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    struct Seen {
        xcb_keycode_t code;
        bool down;
        Clock::time_point at;
    };

    void run() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            auto at = Clock::now();
            auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(e);
            if ((e->response_type & 0x7f) == XCB_GE_GENERIC && raw->extension == opcode_ &&
                (raw->event_type == XCB_INPUT_RAW_KEY_PRESS ||
                 raw->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
                std::lock_guard lock(mutex_);
                seen_.push_back({static_cast<xcb_keycode_t>(raw->detail),
                                 raw->event_type == XCB_INPUT_RAW_KEY_PRESS, at});
                arrived_.notify_all();
            }
            std::free(e);
        }
    }

    xcb_connection_t* c_;
    uint8_t opcode_ = 0;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

// The host's part: a passive grab of Ctrl+Alt+K whose press runs the action on a thread.
class HotKey {
public:
    explicit HotKey(xcb_keycode_t k) : c_(xcb_connect(nullptr, nullptr)) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_grab_key(c_, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, k, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        thread_ = std::thread([this] { run(); });
    }
    ~HotKey() {
        xcb_disconnect(c_);
        thread_.join();
    }
    // Waits until `n` actions have ended.
    bool wait_actions(int n) {
        std::unique_lock lock(mutex_);
        return done_cv_.wait_for(lock, 10s, [&] { return done_ >= n; });
    }

private:
    void run() {
        auto desktop = tandrel::platform::make_native_desktop();
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            bool press = (e->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(e);
            if (!press) continue;
            auto st = desktop->type_text("q");
            if (!st) std::printf("  (the action failed: %s)\n", st.error().c_str());
            std::lock_guard lock(mutex_);
            ++done_;
            done_cv_.notify_all();
        }
    }

    xcb_connection_t* c_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    int done_ = 0;
    std::thread thread_;
};

struct Figures {
    double p10, median, p90;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1) + 0.5)]; };
    return {at(0.1), at(0.5), at(0.9)};
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    int samples = argc > 1 ? std::atoi(argv[1]) : 60;
    if (!std::getenv("DISPLAY") || samples < 1) {
        std::fprintf(stderr, "usage (on an X display): hotkey_latency_bench [samples]\n");
        return 2;
    }
    setenv("NO_AT_BRIDGE", "1", 1);
    UserKeyboard kb;
    const xcb_keycode_t k = kb.code('k'), q = kb.code('q');
    tandrel::testing::Probe window("tandrel-hotkey-bench");
    RawWatch watch;
    HotKey hotkey(k);

    std::vector<double> action, floor;
    const int warm_up = 3;
    for (int i = 0; i < samples + warm_up; ++i) {
        // A person holds the key for some tens of milliseconds; the action is waiting by then.
        // The times spread evenly over 20 ms, so no period of a wait lines up with them.
        auto hold = 30ms + std::chrono::microseconds((i * 7919 % 20000));
        kb.key(Source::Xtest, kControlL, true);
        kb.key(Source::Xtest, kAltL, true);
        kb.key(Source::Xtest, 'k', true);
        std::this_thread::sleep_for(hold);
        kb.key(Source::Xtest, kAltL, false);
        kb.key(Source::Xtest, kControlL, false);
        auto sent = Clock::now();
        kb.key(Source::Xtest, 'k', false);
        auto first = watch.wait(q, true, sent);
        if (!hotkey.wait_actions(i + 1) || first == Clock::time_point{}) {
            std::printf("the action did not type (sample %d)\n", i);
            return 1;
        }
        auto direct_sent = Clock::now();
        kb.key(Source::Xtest, 'q', true);
        auto direct = watch.wait(q, true, direct_sent);
        kb.key(Source::Xtest, 'q', false);
        if (i < warm_up) continue;
        action.push_back(ms_between(sent, first));
        floor.push_back(ms_between(direct_sent, direct));
    }
    kb.release_all();
    Figures a = figures(action), f = figures(floor);
    std::printf("%d samples, the key held 30 to 50 ms, the modifiers let go before it\n", samples);
    std::printf("%-34s median %7.3f ms  p10 %7.3f  p90 %7.3f\n", "release of K -> first key",
                a.median, a.p10, a.p90);
    std::printf("%-34s median %7.3f ms  p10 %7.3f  p90 %7.3f\n", "floor: direct press -> taken",
                f.median, f.p10, f.p90);
    std::printf("ratio of medians %.2fx, %.3f ms above the floor\n", a.median / f.median,
                a.median - f.median);
    return 0;
}
