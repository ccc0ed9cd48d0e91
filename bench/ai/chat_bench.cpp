// The host's own work for one chat whose reply is about 1 MB with 1,000 tool calls: building
// the request, then reading the reply, alone and end to end against a local server.
#include <benchmark/benchmark.h>

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/raw_server.h"
#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::ai {
namespace {

// Number of tool calls in each fabricated reply; chat_against_server also treats any other count
// in the parsed result as a failure, so both the reply size and that check follow this value.
constexpr int kCalls = 1000;
// With 1,000 calls this makes each reply roughly 1 MB in total.
const std::string kPayload(900, 'x');  // about 1 KB per call

// Builds a new object on each call, and each reply builder embeds it in its own provider's shape.
json::Value arguments() {
    return json::Object{{"text", kPayload}, {"n", json::Value::u64(7)}};
}

// Stores the arguments as serialized text inside a string field, so each call's object is encoded
// twice and its quotes are escaped in the outer document, unlike the Anthropic and Ollama replies,
// which nest the object directly.
std::string openai_reply() {
    json::Array calls;
    for (int i = 0; i < kCalls; ++i) {
        calls.emplace_back(json::Object{
            {"id", "call_" + std::to_string(i)},
            {"type", "function"},
            {"function",
             json::Object{{"name", "f"}, {"arguments", json::to_string(arguments())}}}});
    }
    // A null content next to tool_calls, wrapped as choices[0].message.
    json::Object message{{"content", nullptr}, {"tool_calls", std::move(calls)}};
    return json::to_string(
        json::Object{{"choices", json::Array{json::Object{{"message", std::move(message)}}}}});
}

// Each call is a tool_use block with an id of the form "toolu_<i>" and its input nested as an
// object.
std::string anthropic_reply() {
    json::Array blocks;
    for (int i = 0; i < kCalls; ++i) {
        blocks.emplace_back(json::Object{{"type", "tool_use"},
                                         {"id", "toolu_" + std::to_string(i)},
                                         {"name", "f"},
                                         {"input", arguments()}});
    }
    return json::to_string(json::Object{{"content", std::move(blocks)}});
}

// These calls carry no id, and the message content is an empty string.
std::string ollama_reply() {
    json::Array calls;
    for (int i = 0; i < kCalls; ++i) {
        calls.emplace_back(
            json::Object{{"function", json::Object{{"name", "f"}, {"arguments", arguments()}}}});
    }
    return json::to_string(
        json::Object{{"message", json::Object{{"content", ""}, {"tool_calls", std::move(calls)}}}});
}

// A realistic conversation: a system prompt, 40 turns and 20 tools.
std::vector<Message> conversation() {
    // 41 messages in all: one of 2,000 characters, then 40 of 500, about 22,000 characters of
    // text; the last two fields of each message are left empty.
    std::vector<Message> m{{"system", std::string(2000, 's'), {}, {}}};
    for (int i = 0; i < 40; ++i) {
        // Even i gives "user" and odd i gives "assistant", so the turns alternate starting with
        // the user.
        m.push_back({i % 2 ? "assistant" : "user", std::string(500, 'm'), {}, {}});
    }
    return m;
}

std::vector<Tool> tools() {
    std::vector<Tool> t;
    for (int i = 0; i < 20; ++i) {
        // Parsed again for each tool, so every tool owns its schema; the result is dereferenced
        // without a check, so the literal must stay valid JSON.
        auto schema = json::parse(
            R"({"type":"object","properties":{"a":{"type":"string","description":"first"},)"
            R"("b":{"type":"number"}},"required":["a"]})");
        t.push_back({"tool_" + std::to_string(i), "does a thing", std::move(*schema)});
    }
    return t;
}

// The conversation and tools are built outside the loop, so only openai_body and body_text are
// timed.
void BM_BuildRequestBody(benchmark::State& state) {
    const auto m = conversation();
    const auto t = tools();
    for (auto _ : state) {
        benchmark::DoNotOptimize(body_text(openai_body("gpt-4-turbo", m, t)));
    }
}
BENCHMARK(BM_BuildRequestBody)->Unit(benchmark::kMicrosecond);

// Each iteration times both parsing the whole reply and the provider-specific reader, so the
// figure is the full cost of reading one reply.
template <class Read>
void read_reply(benchmark::State& state, const std::string& reply, Read read) {
    for (auto _ : state) {
        auto value = json::parse(reply);
        auto response = read(*value);
        benchmark::DoNotOptimize(response);
    }
    // Gives throughput, e.g. 50 iterations of a 1 MB reply report about 50 MB processed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

void BM_ReadReply_OpenAi(benchmark::State& state) {
    read_reply(state, openai_reply(),
               [](const json::Value& v) { return read_openai_reply(v, "m"); });
}
void BM_ReadReply_Anthropic(benchmark::State& state) {
    read_reply(state, anthropic_reply(),
               [](const json::Value& v) { return read_anthropic_reply(v, "m"); });
}
void BM_ReadReply_Ollama(benchmark::State& state) {
    read_reply(state, ollama_reply(),
               [](const json::Value& v) { return read_ollama_reply(v, "m"); });
}
BENCHMARK(BM_ReadReply_OpenAi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReply_Anthropic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReply_Ollama)->Unit(benchmark::kMillisecond);

// The local server answers every request with status 200 and the same reply, so each iteration
// times one full chat round trip: request, transport and reading.
template <class Make>
void chat_against_server(benchmark::State& state, const std::string& reply, Make make) {
    test::RawServer server(
        [&](const test::RawRequest&) { return test::RawServer::reply(200, reply); });
    auto provider = make(server.url());
    const auto m = conversation();
    const auto t = tools();
    for (auto _ : state) {
        auto r = provider->chat(m, t).await();
        // A failed result or a call count other than kCalls marks the run as errored, but the loop
        // keeps going.
        if (!r || r->tool_calls.size() != kCalls) state.SkipWithError("chat failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

void BM_Chat_OpenAi(benchmark::State& state) {
    chat_against_server(state, openai_reply(), [](const std::string& base) {
        return std::make_unique<OpenAiProvider>("k", "", ServiceTarget{base, {}});
    });
}
void BM_Chat_Anthropic(benchmark::State& state) {
    chat_against_server(state, anthropic_reply(), [](const std::string& base) {
        return std::make_unique<AnthropicProvider>("k", "", ServiceTarget{base, {}});
    });
}
void BM_Chat_Ollama(benchmark::State& state) {
    chat_against_server(state, ollama_reply(), [](const std::string& base) {
        return std::make_unique<OllamaProvider>(base, "");
    });
}
// Wall-clock time, since much of each chat is spent waiting on the server and not on this thread's
// CPU.
BENCHMARK(BM_Chat_OpenAi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Chat_Anthropic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Chat_Ollama)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tandrel::ai
