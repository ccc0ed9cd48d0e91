/*
 * Serves the page's global hot-key group. The page sends shortcut texts, parse_page_hotkey turns
 * each into a KeyCombo, and the combos are registered with the host or removed from it. A press is
 * reported to the page callback whose handler id came with the register call.
 */
#include <vector>

#include "shell/builtin_args.h"
#include "shell/builtin_dispatch.h"
#include "shell/page_hotkey.h"

namespace tandrel::shell {

namespace {

// One combo per text, in the same order, so combos[i] belongs to texts[i]. The first unparsable
// text ends the loop with its error.
Result<std::vector<KeyCombo>> page_combos(const std::vector<std::string>& texts) {
    std::vector<KeyCombo> combos;
    for (const auto& text : texts) {
        auto combo = parse_page_hotkey(text);
        if (!combo) return std::move(combo).take_error();
        combos.push_back(*combo);
    }
    return combos;
}

// All or nothing: a list with one bad or taken hot key registers none of them. The arguments
// are read before any text is parsed.
BuiltinResult register_list(BuiltinHost& host, const Request& req) {
    auto texts = arg_strings(req, "shortcuts");
    if (!texts) return std::move(texts).take_error();
    auto handler = arg_u64(req, "handler");
    if (!handler) return std::move(handler).take_error();
    auto combos = page_combos(*texts);
    if (!combos) return std::move(combos).take_error();
    // On the first refusal, the combos already registered are removed again and the refusal's
    // error is returned. Example: with three shortcuts where the second is taken, the first is
    // unregistered and the third is never tried.
    for (std::size_t i = 0; i < combos->size(); ++i) {
        auto st = host.register_page_hotkey((*combos)[i], (*texts)[i], *handler);
        if (st) continue;
        for (std::size_t j = 0; j < i; ++j)
            host.unregister_page_hotkey((*combos)[j]);
        return std::move(st).take_error();
    }
    return json::Value();
}

BuiltinResult unregister_list(BuiltinHost& host, const Request& req) {
    auto texts = arg_strings(req, "shortcuts");
    if (!texts) return std::move(texts).take_error();
    // Every text is parsed before any is removed, so one bad text leaves all registrations in
    // place.
    auto combos = page_combos(*texts);
    if (!combos) return std::move(combos).take_error();
    for (const auto& c : *combos)
        host.unregister_page_hotkey(c);
    return json::Value();
}

}  // namespace

BuiltinResult hotkey_command(BuiltinHost& host, std::string_view op, const Request& req) {
    if (op == "register") return register_list(host, req);
    if (op == "unregister") return unregister_list(host, req);
    if (op == "unregister_all") {
        if (auto st = host.unregister_all_hotkeys(); !st) return std::move(st).take_error();
        return json::Value();
    }
    if (op == "is_registered") {
        auto text = req.arg_string("shortcut");
        if (!text) return std::move(text).take_error();
        auto combo = parse_page_hotkey(*text);
        if (!combo) return std::move(combo).take_error();
        // Only one shortcut is read, under the key "shortcut"; register and unregister use
        // "shortcuts".
        return json::Value(host.hotkey_registered(*combo));
    }
    // register_all is granted, but the service has no such operation.
    return err(command_not_found(req.name()));
}

}  // namespace tandrel::shell
