#include "shell/windows/page_bridge.h"

#include "shell/catalogue.h"
#include "shell/permissions.h"
#include "shell/windows/system_open.h"
#include "shell/windows/web_message.h"

namespace tandrel::shell::windows {

PageBridge::PageBridge(ShellEnv& env, CommandHandler handler, std::string secret)
    : env_(env), handler_(std::move(handler)), secret_(std::move(secret)) {}

void PageBridge::message(const std::string& source, const std::optional<std::string>& text) {
    // Our script posts text with an id; anything else cannot be answered.
    if (!text) return;
    WebMessage msg = read_web_message(*text);
    if (!msg.id) return;
    auto reply = make_reply(env_, msg.doc, *msg.id);
    if (!msg.error.empty()) {
        reply->reject(json::Value(msg.error));
        return;
    }
    // Judged by the document that sent it: only the bridge's own script holds the secret,
    // and it runs only in local top-level documents. A frame or any other sender has no page
    // the grants know, whatever the window shows at the moment.
    std::string page = secret_matches(msg.secret, secret_) ? source : std::string();
    Call call{msg.cmd, "main", "main", page};
    if (auto allowed = authorize(env_.context, call); !allowed) {
        reply->reject(json::Value(allowed.error()));
        return;
    }
    Request req(msg.cmd, std::move(msg.args), reply, env_.app, msg.bytes);
    if (is_shell_command(msg.cmd)) {
        run_builtin(env_, req);
        return;
    }
    // The handler releases an unknown name without answering; the page still gets its answer.
    if (!handler_ || !handler_(std::move(req))) {
        reply->reject(json::Value(command_not_found(msg.cmd)));
    }
}

void PageBridge::new_window(const std::string& uri, bool user_initiated) {
    // A link the page's click handler did not catch: the same road as its open-URL call, for
    // the local document only, as a call would be. Windows the page's scripts open on their
    // own get nothing.
    if (!user_initiated || !env_.pages.may_open_windows()) return;
    if (!check_open_url(env_.context.permissions.grants, uri)) return;
    (void)system_open(uri);
}

}  // namespace tandrel::shell::windows
