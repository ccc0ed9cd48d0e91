/*
 * Plugs the GTK command halves into the shared built-in dispatcher and sends results back to the
 * page. GtkBuiltins forwards each host hook to the BuiltinEnv functions, and run_builtin wraps the
 * env in a fresh host for every request. Callbacks and events go through callback_json, which runs
 * a script in the bridge world of the current view.
 */
#include <string>

#include "json/writer.h"
#include "shell/builtin_dispatch.h"
#include "shell/env_builtin_host.h"
#include "shell/gtk/builtin_env.h"
#include "shell/gtk/page_scripts.h"
#include "shell/gtk/system_open.h"

namespace tandrel::shell::gtk {

namespace {

// The built-in commands' view of this shell.
class GtkBuiltins : public EnvBuiltinHost<BuiltinEnv> {
public:
    using EnvBuiltinHost::EnvBuiltinHost;

    BuiltinResult window_command(std::string_view op, const Request& req) override {
        return gtk::window_command(env_, op, req);
    }
    BuiltinResult webview_command(std::string_view op, const Request& req) override {
        return gtk::webview_command(env_, op, req);
    }
    std::optional<std::filesystem::path> known_directory(std::string_view name) override {
        return gtk::known_directory(name);
    }
    // A native path is the page's text unchanged; nothing is resolved or checked.
    std::filesystem::path path_of(const std::string& text) const override { return text; }
    Status open_url(std::string_view url) override { return system_open(std::string(url)); }
    Status reveal_item(std::string_view path) override { return reveal_in_folder(path); }
};

}  // namespace

void BuiltinEnv::callback(std::uint64_t handler, const json::Value& payload) const {
    callback_json(handler, json::to_string(payload));
}

void BuiltinEnv::callback_json(std::uint64_t handler, const std::string& payload_json) const {
    // The view is reset once the window is destroyed; callbacks that arrive later are dropped.
    if (!window.view) return;
    // In the bridge's world, which a foreign document that has just replaced the page lacks.
    std::string js = callback_script(handler, payload_json);
    std::string world(kBridgeWorld);
    // Evaluated without a completion callback, so errors in the page's handler never reach the
    // native side.
    webkit_web_view_evaluate_javascript(window.view, js.c_str(), -1, world.c_str(), nullptr,
                                        nullptr, nullptr, nullptr);
}

void BuiltinEnv::deliver(std::string_view event, const std::string& payload_json) const {
    // An event with no listeners sends nothing; each listener gets its own message carrying its
    // event id.
    for (const auto& l : events.listeners(event)) {
        callback_json(l.handler, event_message(event, l.event_id, payload_json));
    }
}

void run_builtin(BuiltinEnv& env, const Request& req) {
    // The host lives only for this one request and keeps just a reference to env.
    GtkBuiltins host(env);
    shell::run_builtin(host, req);
}

}  // namespace tandrel::shell::gtk
