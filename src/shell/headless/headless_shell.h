#pragma once

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "json/value.h"
#include "shell/app.h"
#include "shell/headless/event_recorder.h"
#include "shell/headless/fake_hotkeys.h"
#include "shell/shell.h"

namespace tandrel::context {
struct AppContext;
}

namespace tandrel::shell {

// What a call of the page got back: resolved (ok) or rejected, with its JSON value.
struct Answer {
    bool ok = false;
    json::Value value;  // as the page reads it
    std::string text;   // the compact JSON text that was sent
};

// A shell without a window, for tests: the application handle with a fake hot-key service and
// an event recorder, commands invoked by name, and a recursive lock standing for the main
// thread, so synchronous commands, the setup hook and run_on_main calls never overlap.
class HeadlessShell {
public:
    // Registers the managed state and runs the setup hook, as a real shell does at start.
    explicit HeadlessShell(ShellSetup setup, const context::AppContext* context = nullptr);
    ~HeadlessShell();  // waits for running tasks
    HeadlessShell(const HeadlessShell&) = delete;
    HeadlessShell& operator=(const HeadlessShell&) = delete;

    // Invokes a command as the page does; the future holds its one answer.
    std::future<Answer> invoke_async(std::string name, json::Value args = json::Object{});
    // Invokes and waits (a reply that never comes gives a failed Answer after `limit`).
    Answer invoke(std::string name, json::Value args = json::Object{},
                  std::chrono::seconds limit = std::chrono::seconds(60));
    // A call that carries raw bytes instead of a JSON object of arguments.
    Answer invoke_bytes(std::string name);

    const Status& setup_status() const { return setup_status_; }
    std::vector<RecordedEvent> events() const { return events_.events(); }
    FakeHotkeyService& hotkeys() { return hotkeys_; }
    App& app() { return app_; }
    const context::AppContext* context() const { return context_; }

private:
    std::future<Answer> call(std::string name, json::Value args, bool bytes);
    void on_main(const std::function<void()>& fn);

    ShellSetup setup_;
    const context::AppContext* context_;
    FakeHotkeyService hotkeys_;
    EventRecorder events_;
    std::recursive_mutex main_;
    App app_;  // after what it refers to, so it goes first
    Status setup_status_;
};

}  // namespace tandrel::shell
