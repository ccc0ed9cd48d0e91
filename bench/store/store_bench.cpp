// Load (read, parse, upgrade) and save of a 10,000-shortcut configuration; saves of 100 to
// 50,000 shortcuts (bench/json's configuration), each beside a raw write + fsync + rename +
// folder fsync of the same bytes as its yardstick; and the lock that serialises saves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/store.h"
#include "inputs.h"
#include "platform/files.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

constexpr int kShortcuts = 10'000;
using Clock = std::chrono::steady_clock;

const AppConfig& big() {
    static const AppConfig c = testing::large_config(kShortcuts);
    return c;
}

void BM_LoadAndMigrate(benchmark::State& state) {
    testing::TempConfigHome home;
    if (!save_config_to_disk(big())) return state.SkipWithError("save failed");
    for (auto _ : state) {
        auto loaded = load_config_from_disk();
        if (!loaded) return state.SkipWithError(loaded.error().c_str());
        benchmark::DoNotOptimize(loaded->shortcuts.size());
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(home.config_file()));
}

void BM_Save(benchmark::State& state) {
    testing::TempConfigHome home;
    for (auto _ : state) {
        if (Status s = save_config_to_disk(big()); !s)
            return state.SkipWithError(s.error().c_str());
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(home.config_file()));
}

// The serialisation alone: the part of a save that the raw write below does not do.
void BM_SerializeOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(big().to_json(json::Layout::Indented));
}

// The same bytes, already serialised, written the plainest durable way in the same folder:
// write, flush, rename and the folder's flush, as a save does.
void raw_write(const std::filesystem::path& dir, const std::string& text) {
    const std::string tmp = (dir / "raw.json.tmp").string();
    const std::string path = (dir / "raw.json").string();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::abort();
    }
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0 || ::fsync(d) != 0) std::abort();
    ::close(d);
}

// A whole save against its yardstick, turn about in one loop so that both meet the same load
// on the machine: the time is the save's, with the raw write's and the ratio as counters.
void BM_SaveVsRawWrite(benchmark::State& state) {
    const AppConfig config = bench::big_config(static_cast<std::size_t>(state.range(0)));
    const std::string text = config.to_json(json::Layout::Indented);
    testing::TempConfigHome home;
    if (!save_config_to_disk(config)) return state.SkipWithError("save failed");
    const auto dir = home.config_file().parent_path();
    raw_write(dir, text);
    double save_s = 0, raw_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (Status s = save_config_to_disk(config); !s)
            return state.SkipWithError(s.error().c_str());
        const auto t1 = Clock::now();
        raw_write(dir, text);
        const auto t2 = Clock::now();
        const double save = std::chrono::duration<double>(t1 - t0).count();
        save_s += save;
        raw_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(save);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["save_ms"] = save_s * 1e3 / n;
    state.counters["raw_ms"] = raw_s * 1e3 / n;
    state.counters["save/raw"] = save_s / raw_s;
    state.counters["save_us_per_shortcut"] = save_s * 1e6 / n / static_cast<double>(state.range(0));
}

// What serialising saves across processes adds to each: open, lock, unlock and close the lock
// file.
void BM_LockFileOnly(benchmark::State& state) {
    testing::TempDir dir;
    const auto path = dir.path() / "shortcuts.json.lock";
    for (auto _ : state) {
        auto lock = platform::lock_file(path);
        if (!lock) return state.SkipWithError(lock.error().c_str());
    }
}

// A small configuration, where fixed costs such as the lock weigh most.
void BM_SaveDefaults(benchmark::State& state) {
    testing::TempConfigHome home;
    for (auto _ : state) {
        if (Status s = save_config_to_disk(AppConfig::defaults()); !s)
            return state.SkipWithError(s.error().c_str());
    }
}

BENCHMARK(BM_LockFileOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndMigrate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVsRawWrite)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel::config
