#pragma once

#include <string>

#include "shell/app.h"
#include "shell/gtk/builtin_env.h"
#include "shell/gtk/main_thread.h"

namespace tandrel::shell::gtk {

// App::emit from any thread: the event reaches the page's listeners on the main thread.
class GtkEventSink : public EventSink {
public:
    void attach(BuiltinEnv* env) { env_ = env; }

    Status emit(std::string_view event, std::string payload_json) override {
        if (!env_) return err("no page to send " + std::string(event) + " to");
        post_to_main([env = env_, event = std::string(event), payload = std::move(payload_json)] {
            env->deliver(event, payload);
        });
        return {};
    }

private:
    BuiltinEnv* env_ = nullptr;
};

}  // namespace tandrel::shell::gtk
