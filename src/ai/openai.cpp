/*
 * Runs the chat against the OpenAI chat completions API. Messages and tools are mapped into the
 * request body, and the request goes with a Bearer key to the target's base URL. The first
 * choice's message becomes the ChatResponse, tool calls included. chat defers to chat_now, which
 * refuses an empty key before building any request.
 */
#include "ai/openai.h"

#include "ai/wire_parts.h"
#include "json/parse.h"

namespace tandrel::ai {
namespace {

// The model sends arguments as JSON text; text that does not parse gives the empty object.
json::Value parsed_arguments(const json::Value& function) {
    const json::Value* args = function.find("arguments");
    // Arguments that are missing or not a string are parsed as "{}", so they too become the empty
    // object.
    auto parsed = json::parse(args != nullptr && args->is_string() ? args->as_string() : "{}");
    return parsed ? std::move(*parsed) : json::Value(json::Object{});
}

ToolCall read_tool_call(const json::Value& call) {
    const json::Value function = member_or_empty(call, "function");
    // The id comes from the call itself; the name and arguments come from its function member.
    return {text_member(call, "id"), text_member(function, "name"), parsed_arguments(function)};
}

}  // namespace

json::Array to_openai_messages(const std::vector<Message>& messages) {
    json::Array out;
    out.reserve(messages.size());
    for (const auto& m : messages) {
        json::Object o;
        o.emplace("content", m.content);
        // name and tool_call_id are written only when set; content and role are always written.
        if (m.tool_name) o.emplace("name", *m.tool_name);
        o.emplace("role", m.role);
        if (m.tool_call_id) o.emplace("tool_call_id", *m.tool_call_id);
        out.emplace_back(std::move(o));
    }
    return out;
}

json::Array to_openai_tools(const std::vector<Tool>& tools) {
    json::Array out;
    out.reserve(tools.size());
    for (const auto& t : tools)
        out.push_back(function_tool(t));
    return out;
}

json::Value openai_body(const std::string& model, const std::vector<Message>& messages,
                        const std::vector<Tool>& tools) {
    json::Object body;
    body.emplace("messages", to_openai_messages(messages));
    body.emplace("model", model);
    // The tools member is left out entirely when no tools are offered.
    if (!tools.empty()) body.emplace("tools", to_openai_tools(tools));
    return body;
}

ChatResult read_openai_reply(const json::Value& reply, const std::string& model) {
    const json::Value* choices = reply.find("choices");
    // A missing, non-array or empty choices member is an error. Only choices[0] is read, and any
    // further choices are ignored.
    if (choices == nullptr || !choices->is_array() || choices->as_array().empty()) {
        return err("OpenAI response missing choices[0]");
    }
    const json::Value* message = choices->as_array()[0].find("message");
    if (message == nullptr) return err("OpenAI response missing message");
    // The reported model is the provider's own, not any model named in the reply.
    ChatResponse out{text_member(*message, "content"), {}, "openai", model};
    const json::Value* calls = message->find("tool_calls");
    if (calls != nullptr && calls->is_array()) {
        for (const auto& call : calls->as_array())
            out.tool_calls.push_back(read_tool_call(call));
    }
    return out;
}

OpenAiProvider::OpenAiProvider(std::string api_key, std::string model)
    : OpenAiProvider(std::move(api_key), std::move(model),
                     ServiceTarget{std::string(kOpenAiBaseUrl), {}}) {}

OpenAiProvider::OpenAiProvider(std::string api_key, std::string model, ServiceTarget target)
    : KeyedProvider(std::move(api_key), std::move(model), kOpenAiDefaultModel, std::move(target)) {}

ChatOperation OpenAiProvider::chat(std::vector<Message> messages, std::vector<Tool> tools) const {
    return deferred_chat(*this, std::move(messages), std::move(tools));
}

HttpRequest OpenAiProvider::request(const std::vector<Message>& messages,
                                    const std::vector<Tool>& tools) const {
    // content-type is set here, so the client adds only the accept header.
    return {target_.base_url + "/v1/chat/completions",
            {{"authorization", "Bearer " + api_key_}, {"content-type", "application/json"}},
            body_text(openai_body(model_, messages, tools))};
}

ChatResult OpenAiProvider::chat_now(const std::vector<Message>& messages,
                                    const std::vector<Tool>& tools) const {
    // Checked before anything is built or sent, so an empty key never reaches the network.
    if (api_key_.empty()) return err("OpenAI API key not configured.");
    // The target's own client options go to the client.
    auto reply = exchange_json(request(messages, tools), target_.http,
                               {"OpenAI", "OpenAI request failed: "});
    if (!reply) return std::move(reply).take_error();
    return read_openai_reply(*reply, model_);
}

}  // namespace tandrel::ai
