// The typed reader and the writer against nlohmann::json on the same inputs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "inputs.h"
#include "json/parse.h"
#include "platform/heap.h"

namespace tandrel::bench {
namespace {

// The heap as the host sets it up at start-up (json_read_loop shows it both ways).
const bool host_heap = (platform::keep_heap_for_reuse(), true);

// Minor page faults of the whole process so far; ReadConfig_Tandrel takes the difference around
// its loop.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Both texts are built once, on the first call, from the same 10,000-shortcut configuration; the
// default layout is the indented form the file holds.
const std::string& config_text(json::Layout layout = json::Layout::Indented) {
    static const std::string indented = big_config(10'000).to_json(json::Layout::Indented);
    static const std::string compact = big_config(10'000).to_json(json::Layout::Compact);
    return layout == json::Layout::Indented ? indented : compact;
}

const config::AppConfig& config_value() {
    // Read once from the indented text, so the write benchmarks serialise a value that came
    // through the typed reader.
    static const config::AppConfig c = *config::AppConfig::from_json_text(config_text());
    return c;
}

const nlohmann::json& config_nlohmann() {
    static const nlohmann::json j = nlohmann::json::parse(config_text());
    return j;
}

const std::string& generic_text() {
    // 5 << 20 is 5,242,880 bytes, the size the generic text is grown to.
    static const std::string text = generic_document(5 << 20);
    return text;
}

// The typed read of the same configuration as the file holds it (indented) and as another tool
// may write an imported one (compact), in a steady loop that frees each result; with the minor
// page faults per read.
template <json::Layout L>
void ReadConfig_Tandrel(benchmark::State& state) {
    const std::string& text = config_text(L);
    const long faults_before = minor_faults();
    for (auto _ : state) {
        auto c = config::AppConfig::from_json_text(text);
        if (!c.ok()) state.SkipWithError(c.error().c_str());
        benchmark::DoNotOptimize(c);
    }
    // Faults over the whole loop divided by its reads: 3,000 faults over 60 reads reports 50.
    state.counters["faults_per_read"] = benchmark::Counter(
        static_cast<double>(minor_faults() - faults_before) / state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ReadConfig_Nlohmann(benchmark::State& state) {
    // Called once before the loop so building and serialising the 10,000 shortcuts happens outside
    // the timed iterations; the write and generic benchmarks do the same.
    config_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(config_text()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * config_text().size()));
}

template <json::Layout L>
void WriteConfig_Tandrel(benchmark::State& state) {
    config_value();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = config_value().to_json(L);
        bytes += s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Indent goes straight to dump: 2 writes indented text and -1 writes compact text, matching the
// two layouts of the typed writer.
template <int Indent>
void WriteConfig_Nlohmann(benchmark::State& state) {
    config_nlohmann();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = config_nlohmann().dump(Indent);
        bytes += s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void ParseGeneric5MB_Tandrel(benchmark::State& state) {
    generic_text();
    for (auto _ : state) {
        auto v = json::parse(generic_text());
        if (!v.ok()) state.SkipWithError(v.error().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * generic_text().size()));
}

void ParseGeneric5MB_Nlohmann(benchmark::State& state) {
    generic_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(generic_text()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * generic_text().size()));
}

// Each typed reader or writer is registered next to its nlohmann counterpart on the same text, so
// the pairs read side by side.
BENCHMARK(ReadConfig_Tandrel<json::Layout::Indented>)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadConfig_Tandrel<json::Layout::Compact>)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadConfig_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteConfig_Tandrel<json::Layout::Indented>)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteConfig_Nlohmann<2>)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteConfig_Tandrel<json::Layout::Compact>)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteConfig_Nlohmann<-1>)->Unit(benchmark::kMillisecond);
// MinTime(2.0) keeps each 5 MB parse running for at least two seconds, so several iterations are
// timed.
BENCHMARK(ParseGeneric5MB_Tandrel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ParseGeneric5MB_Nlohmann)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tandrel::bench
