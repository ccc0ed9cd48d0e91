#include <mutex>
#include <thread>

#include "common/utf8.h"
#include "platform/desktop.h"
#include "platform/linux/desktop_spawn.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_keyboard.h"
#include "platform/linux/x11_session.h"
#include "platform/linux/x11_windows.h"

namespace tandrel::platform {

namespace {

constexpr auto kClipboardWait = std::chrono::milliseconds(2000);
// An opener that fails does so at once; one still running after this has handed the URL on.
constexpr auto kOpenerWait = std::chrono::milliseconds(3000);
// Key presses reach the application some time after the server took them, and X11 cannot tell
// when it has acted on them: a copy just pressed (Ctrl+C) gets this long to take the clipboard
// before the clipboard is read.
constexpr auto kKeysSettle = std::chrono::milliseconds(200);

Status failed(std::string_view what, Status st) {
    if (st) return st;
    return err(std::string(what) + " failed: " + st.error());
}

// The desktop of an X11 session, on a connection of its own made on first use and made again
// after the server dropped it. One operation at a time: key presses of two sequences must not
// mix with each other's modifier and keymap changes.
class X11Desktop final : public Desktop {
public:
    Status activate_app(std::string_view name) override {
        return failed("activate_app", with_session([&](x11::Session& s) -> Status {
                          xcb_window_t w = x11::find_app_window(s, name);
                          if (w != XCB_WINDOW_NONE) return x11::activate_window(s, w);
                          return start_program(name);
                      }));
    }

    Status press_keys(const KeyChord& chord) override {
        return failed("send_keys",
                      with_session([&](x11::Session&) { return keyboard_->press_chord(chord); }));
    }

    Status type_text(std::string_view text) override {
        return failed("type_text", with_session([&](x11::Session&) {
                          last_keys_ = std::chrono::steady_clock::now();
                          return keyboard_->type(utf8_lossy(text));
                      }));
    }

    Status open_url(std::string_view url) override {
        // The opener would read a leading "-" as an option.
        if (url.empty() || url.front() == '-')
            return err("run_url failed: cannot open `" + std::string(url) + "`");
        auto run = spawn_detached({"xdg-open", std::string(url)}, kOpenerWait);
        if (!run) return err("run_url failed: xdg-open: " + run.error());
        if (*run && **run != 0)
            return err("run_url failed: xdg-open exited with status " + std::to_string(**run));
        return {};
    }

    Result<std::string> read_clipboard() override {
        std::string text;
        Status st = with_session([&](x11::Session& s) -> Status {
            std::this_thread::sleep_until(last_keys_ + kKeysSettle);
            auto clip = x11::read_clipboard(s, kClipboardWait);
            if (!clip) return std::move(clip).take_error();
            text = utf8_lossy(*clip);
            return {};
        });
        if (!st) return err("clipboard read failed: " + st.error());
        return text;
    }

private:
    static Status start_program(std::string_view name) {
        if (name.empty()) return err("no application name");
        auto run = spawn_detached({std::string(name)}, std::chrono::milliseconds(0));
        if (!run)
            return err("no window matches '" + std::string(name) +
                       "' and it cannot be started: " + run.error());
        return {};
    }

    template <class F>
    Status with_session(F&& body) {
        std::lock_guard lock(mutex_);
        if (session_ && session_->broken()) {
            keyboard_.reset();
            session_.reset();
        }
        if (!session_) {
            auto opened = x11::Session::open();
            if (!opened) return std::move(opened).take_error();
            session_ = std::move(*opened);
            keyboard_ = std::make_unique<x11::Keyboard>(*session_);
        }
        return body(*session_);
    }

    std::mutex mutex_;
    std::unique_ptr<x11::Session> session_;
    std::unique_ptr<x11::Keyboard> keyboard_;  // after the session it refers to
    std::chrono::steady_clock::time_point last_keys_{};
};

}  // namespace

std::unique_ptr<Desktop> make_native_desktop() {
    return std::make_unique<X11Desktop>();
}

}  // namespace tandrel::platform
