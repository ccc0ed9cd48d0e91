#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/bridge_message.h"
#include "shell/gtk/builtin_env.h"

namespace tandrel::shell::gtk {

// Receives every call the page's documents post, decides who may make it, and routes it: the
// shell's own commands to the built-in groups, the rest to the application's handler.
class PageBridge {
public:
    using CommandHandler = std::function<bool(Request)>;

    PageBridge(BuiltinEnv& env, CommandHandler handler);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Installs the message handlers and follows the window's document loads.
    void attach();

private:
    void handle(const BridgeMessage& msg, std::shared_ptr<Reply> reply);
    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_page_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    BuiltinEnv& env_;
    CommandHandler handler_;
};

}  // namespace tandrel::shell::gtk
