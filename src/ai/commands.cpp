/*
 * Command handlers that connect shell requests to the AI providers. Each handler reads its JSON
 * arguments in turn, rejects the request with the error text at the first failure, and otherwise
 * resolves it once. ai_chat builds a provider from the config, awaits its chat and answers with
 * the reply's compact JSON. ai_test_connection answers with whatever test_connection returns.
 */
#include "ai/commands.h"

#include "ai/provider.h"
#include "ai/test_connection.h"

namespace tandrel::ai {
namespace {

Result<config::AiConfig> read_config(const shell::Request& req) {
    return req.arg_as<config::AiConfig>("config", config::AiConfig::from_json);
}

}  // namespace

void ai_chat(shell::Request req) {
    // Arguments in this order: a fault in `config` hides faults in the later ones.
    auto config = read_config(req);
    if (!config) return req.reject_text(config.error());
    auto messages = req.arg_as<std::vector<Message>>("messages", Message::list_from_json);
    if (!messages) return req.reject_text(messages.error());
    auto tools = req.arg_as<std::vector<Tool>>("tools", Tool::list_from_json);
    if (!tools) return req.reject_text(tools.error());

    auto provider = create_provider(*config);
    if (!provider) return req.reject_text(provider.error());
    // Messages and tools are moved into the chat, since neither is read again here; await()
    // produces the chat's result or its error text.
    auto reply = (*provider)->chat(std::move(*messages), std::move(*tools)).await();
    if (!reply) return req.reject_text(reply.error());
    req.resolve_json(reply->to_json());
}

void ai_test_connection(shell::Request req) {
    auto config = read_config(req);
    if (!config) return req.reject_text(config.error());
    auto result = test_connection(*config);
    if (!result) return req.reject_text(result.error());
    // The connection result is answered as a JSON value, not as JSON text like the chat reply.
    req.resolve(json::Value(std::move(*result)));
}

}  // namespace tandrel::ai
