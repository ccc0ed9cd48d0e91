/*
 * Serves the "event" command group: listen, unlisten, emit and emit_to. Every operation first
 * validates the "event" argument, so an unknown operation with a bad name reports the name error.
 * Listening and unlistening go to the current page's registry. Emitting delivers the payload as
 * compact JSON to the page's listeners.
 */
#include "json/writer.h"
#include "shell/builtin_args.h"
#include "shell/builtin_dispatch.h"

namespace tandrel::shell {

namespace {

// Event names are plain identifiers with "-", "/", ":" and "_" ("tandrel://config-updated").
Result<std::string> event_name(const Request& req) {
    auto event = req.arg_string("event");
    if (!event) return event;
    // Empty names are invalid. Any byte outside ASCII letters, digits and the four marks fails the
    // check, so "a b" and any non-ASCII name are refused.
    bool valid = !event->empty();
    for (char c : *event) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '/' || c == ':' || c == '_';
        valid = valid && ok;
    }
    if (!valid) {
        return err("invalid event name `" + *event +
                   "`: only alphanumeric characters, `-`, `/`, `:` and `_` are allowed");
    }
    return event;
}

std::string optional_payload(const Request& req) {
    const json::Value* p = req.args().find("payload");
    // A missing payload is sent as the JSON text null.
    return json::to_string(p ? *p : json::Value());
}

// The target of emit_to: "main", {"label": "main"} or {"kind": "Any"} reach this window.
bool targets_main(const json::Value& target) {
    if (target.is_string()) return target.as_string() == "main";
    // A "kind" other than "Any" does not end the check; the object may still match by its "label".
    if (const json::Value* kind = target.find("kind"); kind && kind->is_string()) {
        if (kind->as_string() == "Any") return true;
    }
    if (const json::Value* label = target.find("label"); label && label->is_string()) {
        return label->as_string() == "main";
    }
    return false;
}

}  // namespace

BuiltinResult event_command(BuiltinHost& host, std::string_view op, const Request& req) {
    auto event = event_name(req);
    if (!event) return std::move(event).take_error();
    if (op == "listen") {
        auto handler = arg_u64(req, "handler");
        if (!handler) return std::move(handler).take_error();
        return json::Value::u64(host.events().listen(*event, *handler));
    }
    if (op == "unlisten") {
        auto id = arg_u64(req, "eventId");
        if (!id) return std::move(id).take_error();
        host.events().unlisten(*event, *id);
        return json::Value();
    }
    if (op == "emit") {
        host.deliver(*event, optional_payload(req));
        return json::Value();
    }
    if (op == "emit_to") {
        auto target = req.arg("target");
        if (!target) return std::move(target).take_error();
        // A target that is not this window is answered with success but nothing is delivered.
        if (targets_main(**target)) host.deliver(*event, optional_payload(req));
        return json::Value();
    }
    return err(command_not_found(req.name()));
}

}  // namespace tandrel::shell
