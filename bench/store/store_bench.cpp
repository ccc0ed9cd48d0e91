// Load (read, parse, upgrade) and save of a 10,000-shortcut configuration, beside a raw
// write + fsync + rename of the same bytes as the yardstick for the save, and the lock that
// serialises saves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/store.h"
#include "platform/files.h"
#include "store/samples.h"
#include "store/temp_home.h"

namespace tandrel::config {
namespace {

constexpr int kShortcuts = 10'000;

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

// The same bytes, already serialised, written the plainest durable way; with `dir_sync` the
// rename is flushed too, as the save does.
void raw_write(benchmark::State& state, bool dir_sync) {
    testing::TempDir dir;
    const std::string text = big().to_json(json::Layout::Indented);
    const std::string tmp = (dir.path() / "shortcuts.json.tmp").string();
    const std::string path = (dir.path() / "shortcuts.json").string();
    for (auto _ : state) {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
            return state.SkipWithError("raw write failed");
        }
        if (dir_sync) {
            const int d = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
            ::fsync(d);
            ::close(d);
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RawWriteFsyncRename(benchmark::State& state) {
    raw_write(state, false);
}
void BM_RawWriteFsyncRenameDirSync(benchmark::State& state) {
    raw_write(state, true);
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
BENCHMARK(BM_RawWriteFsyncRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteFsyncRenameDirSync)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel::config
