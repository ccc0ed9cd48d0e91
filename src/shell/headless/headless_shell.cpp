/*
 * Runs the application handle without a window: one recursive mutex stands for the main thread,
 * and the app, the fake hot-key service and the setup hook all serialize their work through it.
 * Commands go by name to the setup's command handler. Each reply fills a shared promise, and
 * invoke waits on its future with a time limit.
 */
#include "shell/headless/headless_shell.h"

#include <memory>
#include <utility>

#include "json/parse.h"
#include "shell/request.h"

namespace tandrel::shell {

HeadlessShell::HeadlessShell(ShellSetup setup, const context::AppContext* context)
    : setup_(std::move(setup)), context_(context), app_(events_, hotkeys_) {
    auto main = [this](const std::function<void()>& fn) { on_main(fn); };
    app_.set_main_dispatcher(main);
    hotkeys_.set_main_dispatcher(main);
    if (setup_.global_hotkeys && setup_.hotkey_handler) {
        hotkeys_.set_handler(
            [this](const KeyCombo& c, KeyState s) { setup_.hotkey_handler(app_, c, s); });
    }
    if (setup_.manage) setup_.manage(app_);
    // Without a setup hook, setup_status_ keeps its default, successful value.
    if (setup_.setup) on_main([this] { setup_status_ = setup_.setup(app_); });
}

HeadlessShell::~HeadlessShell() {
    // Waits for the runtime's tasks before any member is destroyed.
    app_.runtime().wait_idle();
}

void HeadlessShell::on_main(const std::function<void()>& fn) {
    // The lock is recursive, so work already holding it can dispatch again without deadlock, e.g.
    // a command handler that registers a hot key.
    std::lock_guard lock(main_);
    fn();
}

std::future<Answer> HeadlessShell::call(std::string name, json::Value args, bool bytes) {
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    auto reply = std::make_shared<Reply>([promise](bool ok, std::string text) {
        auto answer = std::make_unique<Answer>();
        auto value = json::parse(text);
        // A reply whose text is not JSON counts as rejected even when it was resolved, and its
        // value becomes an error string quoting the text.
        answer->ok = ok && value.ok();
        answer->value = value ? std::move(*value) : json::Value("reply is no JSON: " + text);
        answer->text = std::move(text);
        promise->set_value(std::move(*answer));
    });
    bool handled = false;
    if (setup_.command_handler) {
        Request req(name, std::move(args), reply, app_, bytes);
        on_main([&] { handled = setup_.command_handler(std::move(req)); });
    }
    // Reached when there is no command handler or it declined the command; the page then sees
    // "Command {name} not found".
    if (!handled) reply->reject(json::Value(command_not_found(name)));
    return answer;
}

std::future<Answer> HeadlessShell::invoke_async(std::string name, json::Value args) {
    return call(std::move(name), std::move(args), false);
}

namespace {

Answer await_answer(std::future<Answer> answer, std::chrono::seconds limit) {
    const Answer none{false, json::Value("no reply from the command"), {}};
    // A timeout and an abandoned promise give the same failed Answer.
    if (answer.wait_for(limit) != std::future_status::ready) return none;
    try {
        return answer.get();
    } catch (const std::future_error&) {  // the request was dropped unanswered
        return none;
    }
}

}  // namespace

Answer HeadlessShell::invoke(std::string name, json::Value args, std::chrono::seconds limit) {
    return await_answer(invoke_async(std::move(name), std::move(args)), limit);
}

Answer HeadlessShell::invoke_bytes(std::string name) {
    return await_answer(call(std::move(name), json::Object{}, true), std::chrono::seconds(60));
}

}  // namespace tandrel::shell
