#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>

#include "json/value.h"
#include "shell/request.h"

namespace tandrel::shell::gtk {

// The page's pending promise for one call. It settles exactly once: with the first answer,
// or, when every holder lets go without answering, with a rejection; so no call hangs.
// Answers may come from any thread; WebKit is only touched on the main thread.
class ScriptReply {
public:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* js);
    ~ScriptReply();
    ScriptReply(const ScriptReply&) = delete;
    ScriptReply& operator=(const ScriptReply&) = delete;

    // payload_json: compact JSON text.
    void answer(bool ok, const std::string& payload_json);

    // A Reply whose answers reach this promise.
    static std::shared_ptr<Reply> make(WebKitScriptMessageReply* reply, JSCContext* js);

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* js_;
    std::atomic<bool> answered_{false};
};

}  // namespace tandrel::shell::gtk
