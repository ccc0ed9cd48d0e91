#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "shell/app.h"

namespace tandrel::shell {

// App::emit from any thread: the event reaches the page's listeners on the main thread, where
// post hands it and env's deliver sends it. Without an env (no page yet, or the window is
// gone) an event has nowhere to go and says so.
template <class Env, void (*post)(std::function<void()>)>
class PostedEventSink : public EventSink {
public:
    // From the main thread, while tasks may be emitting.
    void attach(Env* env) { env_.store(env); }

    Status emit(std::string_view event, std::string payload_json) override {
        Env* env = env_.load();
        if (!env) return err("no page to send " + std::string(event) + " to");
        post([env, event = std::string(event), payload = std::move(payload_json)] {
            env->deliver(event, payload);
        });
        return {};
    }

private:
    std::atomic<Env*> env_{nullptr};
};

}  // namespace tandrel::shell
