/*
 * Moves host-to-page traffic onto the main thread and through the page gate. post() queues a task,
 * so a post made on any thread is judged by PageGate::offer against the document on top when the
 * task runs. callback and deliver post for the current generation. make_reply instead fixes the
 * generation when the request arrives, so an answer to a document that has since been replaced is
 * dropped.
 */
#include "shell/windows/shell_env.h"

#include <atomic>

#include "json/writer.h"
#include "shell/windows/browser_view.h"
#include "shell/windows/main_thread.h"
#include "shell/windows/web_message.h"

namespace tandrel::shell::windows {

void ShellEnv::post(std::uint64_t generation, std::string json) {
    post_to_main([this, generation, json = std::move(json)]() mutable {
        if (auto now = pages.offer(generation, std::move(json))) view.post_json(*now);
    });
}

void ShellEnv::callback(std::uint64_t handler, const std::string& payload_json) {
    post(page_generation(), callback_json(handler, payload_json));
}

void ShellEnv::deliver(std::string_view event, const std::string& payload_json) {
    for (const auto& l : events.listeners(event))
        callback(l.handler, event_message(event, l.event_id, payload_json));
}

namespace {

class PageAnswer {
public:
    PageAnswer(ShellEnv& env, std::string doc, std::uint64_t id)
        : env_(env), doc_(std::move(doc)), id_(id), generation_(env.page_generation()) {}
    // If the last holder lets go unanswered, this rejects the call; answered_ lets only the first
    // answer, from any thread, be posted.
    ~PageAnswer() { answer(false, json::to_string(json::Value("command ended without a reply"))); }
    void answer(bool ok, const std::string& payload_json) {
        if (answered_.exchange(true)) return;
        env_.post(generation_, answer_json(doc_, id_, ok, payload_json));
    }

private:
    ShellEnv& env_;
    std::string doc_;
    std::uint64_t id_;
    std::uint64_t generation_;
    std::atomic<bool> answered_{false};
};

}  // namespace

std::shared_ptr<Reply> make_reply(ShellEnv& env, std::string doc, std::uint64_t id) {
    auto page = std::make_shared<PageAnswer>(env, std::move(doc), id);
    return std::make_shared<Reply>(
        [page](bool ok, std::string payload) { page->answer(ok, payload); });
}

}  // namespace tandrel::shell::windows
