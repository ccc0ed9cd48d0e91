#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tandrel::shell::windows {

// One call as the page's script posts it on the web-message channel:
// {"doc": text, "id": number, "secret": text, "body": {"cmd", "args" | "bytes": true}}.
// `doc` and `id` say where the answer goes; the body is the call.
struct WebMessage {
    std::string doc;
    std::optional<std::uint64_t> id;  // none: the message cannot be answered
    std::string secret;
    std::string cmd;
    json::Value args = json::Object{};
    bool bytes = false;
    std::string error;  // not empty: malformed, answered with this text
};

WebMessage read_web_message(std::string_view text);

// The answer to one call, as the page's script reads it.
std::string answer_json(const std::string& doc, std::uint64_t id, bool ok,
                        const std::string& payload_json);

// A call of a page callback (events, hot keys).
std::string callback_json(std::uint64_t handler, const std::string& payload_json);

// Compares in time independent of where the texts differ; an empty expected never matches.
bool secret_matches(std::string_view sent, std::string_view expected);

}  // namespace tandrel::shell::windows
