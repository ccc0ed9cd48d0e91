/*
 * Settles one page promise from any thread, once. answer() and the destructor both claim answered_
 * with exchange, so only the first one sends. The winner wraps the payload in an envelope, and
 * send() posts the WebKit calls to the main thread. make() puts the object inside a Reply callback
 * that holds it by shared_ptr, so if that callback is dropped without an answer, the destructor
 * rejects the call.
 */
#include "shell/gtk/script_reply.h"

#include <string>

#include "json/writer.h"
#include "shell/gtk/main_thread.h"

namespace tandrel::shell::gtk {

namespace {

void send(WebKitScriptMessageReply* reply, JSCContext* js, std::string text) {
    // The lambda holds the reply and context references taken by the constructor, and releases
    // both only after returning the value on the main thread.
    post_to_main([reply, js, text = std::move(text)] {
        JSCValue* value = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    });
}

// payload_json goes in unescaped, so it must already be JSON text: ok=true with "42" gives
// {"ok":true,"payload":42}.
std::string envelope(bool ok, const std::string& payload_json) {
    return std::string(ok ? "{\"ok\":true,\"payload\":" : "{\"ok\":false,\"payload\":") +
           payload_json + "}";
}

}  // namespace

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

ScriptReply::~ScriptReply() {
    if (!answered_.exchange(true)) {
        send(reply_, js_,
             envelope(false, json::to_string(json::Value("command ended without a reply"))));
    }
}

void ScriptReply::answer(bool ok, const std::string& payload_json) {
    if (answered_.exchange(true)) return;
    send(reply_, js_, envelope(ok, payload_json));
}

std::shared_ptr<Reply> ScriptReply::make(WebKitScriptMessageReply* reply, JSCContext* js) {
    auto promise = std::make_shared<ScriptReply>(reply, js);
    return std::make_shared<Reply>(
        [promise](bool ok, std::string payload) { promise->answer(ok, payload); });
}

}  // namespace tandrel::shell::gtk
