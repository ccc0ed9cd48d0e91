/*
 * Routes each named command from the shell to its body. Synchronous commands run at once on the
 * calling thread and answer before dispatch returns. Asynchronous commands go to the runtime as a
 * task that owns the request. Each synchronous body reads its arguments first and then looks up
 * AppState where it needs it. Every path through a body ends in one resolve or reject.
 */
#include "app/dispatch.h"

#include <array>
#include <string_view>
#include <utility>

#include "actions/commands.h"
#include "ai/commands.h"
#include "app/commands.h"
#include "config/store.h"
#include "keychain/commands.h"
#include "shell/app.h"

namespace tandrel::app {

namespace {

using config::AppConfig;
using shell::Request;

// On success the caller gets null rather than a value; on failure the request is rejected with the
// error text.
void answer(const Request& req, const Status& s) {
    if (s)
        req.resolve(nullptr);
    else
        req.reject_text(s.error());
}

void answer(const Request& req, const Result<AppConfig>& r) {
    // reject_text returns void, so returning its call both rejects and ends the body.
    if (!r) return req.reject_text(r.error());
    req.resolve_json(r->to_json(json::Layout::Compact));
}

// AppState is registered by the setup's manage hook. Without it, each command that needs state is
// rejected with this text naming the command.
Result<AppState*> state_of(const Request& req) {
    if (auto* s = req.app().try_state<AppState>()) return s;
    return err("state not managed for field `state` on command `" + req.name() + "`");
}

void load_config_cmd(const Request& req) {
    auto state = state_of(req);
    if (!state) return req.reject_text(state.error());
    answer(req, load_config(**state));
}

void save_config_cmd(const Request& req) {
    // The argument is parsed before the state lookup, so a malformed newConfig is rejected even
    // when the state is missing.
    auto new_config = req.arg_as<AppConfig>("newConfig", AppConfig::from_json);
    if (!new_config) return req.reject_text(new_config.error());
    auto state = state_of(req);
    if (!state) return req.reject_text(state.error());
    answer(req, save_config(*new_config, **state, req.app()));
}

void get_config_path_cmd(const Request& req) {
    req.resolve(get_config_path());
}

void check_accessibility_permission_cmd(const Request& req) {
    req.resolve(check_accessibility_permission());
}

void open_accessibility_settings_cmd(const Request& req) {
    open_accessibility_settings();
    req.resolve(nullptr);
}

void export_profile_cmd(const Request& req) {
    auto path = req.arg_string("path");
    if (!path) return req.reject_text(path.error());
    auto state = state_of(req);
    if (!state) return req.reject_text(state.error());
    // The Guarded configuration itself is passed, not a copy taken here.
    auto written = config::export_profile(*path, (*state)->config);
    if (!written) return req.reject_text(written.error());
    req.resolve(std::move(*written));
}

void import_profile_cmd(const Request& req) {
    auto path = req.arg_string("path");
    if (!path) return req.reject_text(path.error());
    // The imported configuration only goes back to the caller; this body never touches AppState.
    answer(req, config::import_profile(*path));
}

void keychain_get_cmd(const Request& req) {
    auto provider = req.arg_string("provider");
    if (!provider) return req.reject_text(provider.error());
    auto secret = keychain::keychain_get(*provider);
    if (!secret) return req.reject_text(secret.error());
    req.resolve(std::move(*secret));
}

void keychain_set_cmd(const Request& req) {
    auto provider = req.arg_string("provider");
    if (!provider) return req.reject_text(provider.error());
    auto key = req.arg_string("key");
    if (!key) return req.reject_text(key.error());
    answer(req, keychain::keychain_set(*provider, *key));
}

void keychain_delete_cmd(const Request& req) {
    auto provider = req.arg_string("provider");
    if (!provider) return req.reject_text(provider.error());
    answer(req, keychain::keychain_delete(*provider));
}

// A synchronous body borrows the request, because it finishes before dispatch_command returns.
struct SyncCommand {
    std::string_view name;
    void (*body)(const Request&);
};

// An asynchronous body takes the request by value, because its task outlives the dispatch call.
struct AsyncCommand {
    std::string_view name;
    void (*body)(Request);
};

// The sizes must match the entry counts. Too many entries fail to compile, while too few extra
// slots would be left with empty names and null bodies.
constexpr std::array<SyncCommand, 10> kSync{{
    {"load_config", load_config_cmd},
    {"save_config", save_config_cmd},
    {"get_config_path", get_config_path_cmd},
    {"check_accessibility_permission", check_accessibility_permission_cmd},
    {"open_accessibility_settings", open_accessibility_settings_cmd},
    {"export_profile", export_profile_cmd},
    {"import_profile", import_profile_cmd},
    {"keychain_get", keychain_get_cmd},
    {"keychain_set", keychain_set_cmd},
    {"keychain_delete", keychain_delete_cmd},
}};

// These wait on child processes or HTTP, so they run as tasks and read their own arguments.
constexpr std::array<AsyncCommand, 4> kAsync{{
    {"ai_chat", ai::ai_chat},
    {"ai_test_connection", ai::ai_test_connection},
    {"run_action_sequence", actions::run_action_sequence},
    {"paste_at_cursor", actions::paste_at_cursor},
}};

}  // namespace

// The synchronous table is searched first, so a name present in both tables would run
// synchronously. The search is a linear scan with exact comparison.
bool dispatch_command(Request req) {
    for (const auto& c : kSync) {
        if (c.name == req.name()) {
            c.body(req);
            return true;
        }
    }
    for (const auto& c : kAsync) {
        if (c.name == req.name()) {
            // The app is read in its own statement while req is still whole, because the next call
            // moves req into the task.
            shell::App& app = req.app();
            app.runtime().spawn(
                [body = c.body, req = std::move(req)]() mutable { body(std::move(req)); });
            return true;
        }
    }
    return false;
}

}  // namespace tandrel::app
