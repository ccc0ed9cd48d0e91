#include "shell/gtk/page_bridge.h"

#include "shell/catalogue.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/script_reply.h"
#include "shell/permissions.h"

namespace tandrel::shell::gtk {

PageBridge::PageBridge(BuiltinEnv& env, CommandHandler handler, std::string secret)
    : env_(env), handler_(std::move(handler)), secret_(std::move(secret)) {}

void PageBridge::attach() {
    std::string name(kMessageHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(env_.window.content,
                                                                           name.c_str(), nullptr);
    std::string signal = "script-message-with-reply-received::" + name;
    g_signal_connect(env_.window.content, signal.c_str(), G_CALLBACK(on_message), this);
    g_signal_connect(env_.window.view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void PageBridge::handle(const BridgeMessage& msg, std::shared_ptr<Reply> reply) {
    const char* uri = webkit_web_view_get_uri(env_.window.view);
    std::string page = caller_page_url(msg.secret, secret_, uri ? uri : "");
    Call call{msg.cmd, "main", "main", page};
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

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
    auto answer = ScriptReply::make(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        answer->reject(json::Value("IPC message: not a JSON text"));
        return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    auto msg = read_bridge_message(text ? text : "");
    g_free(text);
    if (!msg) {
        answer->reject(json::Value(msg.error()));
        return TRUE;
    }
    static_cast<PageBridge*>(self)->handle(*msg, std::move(answer));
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
