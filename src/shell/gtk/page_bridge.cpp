#include "shell/gtk/page_bridge.h"

#include "shell/catalogue.h"
#include "shell/gtk/page_scripts.h"
#include "shell/gtk/script_reply.h"
#include "shell/permissions.h"

namespace tandrel::shell::gtk {

namespace {

constexpr const char* kNotAJsonText = "IPC message: not a JSON text";

void register_handler(WebKitUserContentManager* content, std::string_view name, const char* world,
                      GCallback on_message, gpointer self) {
    std::string handler(name);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                           world);
    std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content, signal.c_str(), on_message, self);
}

// The call in value, or nullptr after answering it with what is wrong.
std::optional<BridgeMessage> read_call(JSCValue* value, const std::shared_ptr<Reply>& answer) {
    if (!jsc_value_is_string(value)) {
        answer->reject(json::Value(kNotAJsonText));
        return std::nullopt;
    }
    gchar* text = jsc_value_to_string(value);
    auto msg = read_bridge_message(text ? text : "");
    g_free(text);
    if (!msg) {
        answer->reject(json::Value(msg.error()));
        return std::nullopt;
    }
    return std::move(*msg);
}

// The first `limit` characters (UTF-16 units) of the string in value, and whether they are all
// of it. The rest is neither copied nor converted.
std::pair<std::string, bool> head_of(JSCValue* value, std::size_t limit) {
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const bool whole = jsc_value_to_double(length) <= static_cast<double>(limit);
    g_object_unref(length);
    JSCValue* head =
        whole ? JSC_VALUE(g_object_ref(value))
              : jsc_value_object_invoke_method(value, "slice", G_TYPE_DOUBLE, 0.0, G_TYPE_DOUBLE,
                                               double(limit), G_TYPE_NONE);
    gchar* text = jsc_value_is_string(head) ? jsc_value_to_string(head) : nullptr;
    std::pair<std::string, bool> out{text ? text : "", whole};
    g_free(text);
    g_object_unref(head);
    return out;
}

}  // namespace

PageBridge::PageBridge(BuiltinEnv& env, CommandHandler handler)
    : env_(env), handler_(std::move(handler)) {}

void PageBridge::attach() {
    std::string world(kBridgeWorld);
    register_handler(env_.window.content, kBridgeHandler, world.c_str(),
                     G_CALLBACK(on_bridge_message), this);
    register_handler(env_.window.content, kPageHandler, nullptr, G_CALLBACK(on_page_message), this);
    g_signal_connect(env_.window.view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void PageBridge::handle(const BridgeMessage& msg, std::shared_ptr<Reply> reply) {
    Call call{msg.cmd, "main", "main", msg.page};
    if (auto allowed = authorize(env_.context, call); !allowed) {
        reply->reject(json::Value(allowed.error()));
        return;
    }
    Request req(msg.cmd, msg.args, reply, env_.app, msg.bytes);
    if (is_shell_command(msg.cmd)) {
        run_builtin(env_, req);
        return;
    }
    // The handler releases an unknown name without answering; the page still gets its answer.
    if (!handler_ || !handler_(std::move(req))) {
        reply->reject(json::Value(command_not_found(msg.cmd)));
    }
}

gboolean PageBridge::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer self) {
    auto answer = ScriptReply::make(reply, jsc_value_get_context(value));
    if (auto msg = read_call(value, answer)) {
        static_cast<PageBridge*>(self)->handle(*msg, std::move(answer));
    }
    return TRUE;
}

// Only a document without the bridge posts here: a foreign page or frame, or a frame of the
// local page that does not go through its parent. None of them is local, so every call is
// refused, reading no more of it than its command name needs.
gboolean PageBridge::on_page_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer) {
    auto answer = ScriptReply::make(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        answer->reject(json::Value(kNotAJsonText));
        return TRUE;
    }
    auto [head, whole] = head_of(value, kRefusedCallHead);
    auto cmd = refused_command(head, whole);
    answer->reject(json::Value(cmd ? not_allowed(*cmd) : cmd.error()));
    return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // A new document: the old one's listeners and hot-key callbacks are gone with it.
    auto* bridge = static_cast<PageBridge*>(self);
    bridge->env_.events.clear();
    ++bridge->env_.page_generation;
}

}  // namespace tandrel::shell::gtk
