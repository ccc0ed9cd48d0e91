#include <mutex>
#include <optional>

#include "common/utf8.h"
#include "platform/desktop.h"
#include "platform/linux/desktop_spawn.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_clipboard_watch.h"
#include "platform/linux/x11_keyboard.h"
#include "platform/linux/x11_session.h"
#include "platform/linux/x11_windows.h"

namespace tandrel::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The owner of the clipboard gets this long to answer a read; the action fails after it.
constexpr auto kClipboardWait = std::chrono::milliseconds(2000);
// An opener that fails does so at once; one still running after this has handed the URL on.
constexpr auto kOpenerWait = std::chrono::milliseconds(3000);
// A copy's key press reaches the application some time after the server took it: a read after
// it waits until the application took the clipboard, at most this long after the press.
constexpr auto kCopyWait = std::chrono::milliseconds(1000);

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
        return failed("send_keys", with_session([&](x11::Session&) {
                          bool copy = x11::takes_clipboard(chord) && mark_clipboard();
                          Status st = keyboard_->press_chord(chord);
                          if (copy && st) copied_at_ = Clock::now();
                          return st;
                      }));
    }

    Status type_text(std::string_view text) override {
        return failed("type_text", with_session([&](x11::Session&) {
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
            if (copied_at_) watch_->taken_since_mark(*copied_at_ + kCopyWait);
            copied_at_.reset();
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

    // Starts watching the clipboard for the copy about to be pressed; false when it cannot be
    // watched (the read then does not wait).
    bool mark_clipboard() {
        copied_at_.reset();
        if (watch_ && watch_->broken()) watch_.reset();
        if (!watch_) {
            auto opened = x11::ClipboardWatch::open();
            if (!opened) return false;
            watch_ = std::move(*opened);
        }
        watch_->mark();
        return true;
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
    std::unique_ptr<x11::ClipboardWatch> watch_;
    // When the last copy was pressed, until a read has waited for it.
    std::optional<Clock::time_point> copied_at_;
};

}  // namespace

std::unique_ptr<Desktop> make_native_desktop() {
    return std::make_unique<X11Desktop>();
}

}  // namespace tandrel::platform
