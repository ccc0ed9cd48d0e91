#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "context/app_context.h"
#include "json/value.h"
#include "shell/event_registry.h"
#include "shell/key_combo.h"
#include "shell/request.h"

namespace tandrel::shell {

// A built-in group's answer to one call.
using BuiltinResult = Result<json::Value>;

// A text answer. Kept out of line: GCC 12 warns falsely about the inlined destructor of the
// temporary json::Value otherwise.
BuiltinResult text_answer(std::string text);

// What the built-in commands need from the shell they run in: the argument checks, rules and
// error texts are the same everywhere, the calls into the windowing system are not. Main
// thread only.
class BuiltinHost {
public:
    virtual ~BuiltinHost() = default;

    virtual const context::AppContext& context() const = 0;
    // The current page's listeners.
    virtual EventRegistry& events() = 0;
    // Sends event, its payload in compact JSON text, to every listener of the current page.
    virtual void deliver(std::string_view event, const std::string& payload_json) = 0;

    // The window and webview queries; the label is already checked and the lists answered.
    virtual BuiltinResult window_command(std::string_view op, const Request& req) = 0;
    virtual BuiltinResult webview_command(std::string_view op, const Request& req) = 0;

    // A plain well-known folder by the page's name for it ("home", "data", "localData",
    // "config", "cache", "temp", "desktop", ...), or nothing where the system has none. The
    // application's own folders ("appData", ...) are made from these.
    virtual std::optional<std::filesystem::path> known_directory(std::string_view name) = 0;
    // The path a page's text names, in the system's own encoding; never refused.
    virtual std::filesystem::path path_of(const std::string& text) const = 0;

    // The URL opener's system calls, after its own checks.
    virtual Status open_url(std::string_view url) = 0;
    virtual Status reveal_item(std::string_view path) = 0;

    // The page's side of the global hot-key service; presses go to the page callback handler.
    virtual Status register_page_hotkey(const KeyCombo& combo, std::string text,
                                        std::uint64_t handler) = 0;
    virtual void unregister_page_hotkey(const KeyCombo& combo) = 0;
    virtual Status unregister_all_hotkeys() = 0;
    virtual bool hotkey_registered(const KeyCombo& combo) = 0;
};

}  // namespace tandrel::shell
