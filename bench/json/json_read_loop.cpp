// The typed read of the configuration in a steady loop that frees each result, as
// serde_compare.sh times serde_json on the same files.
//
// Usage: json_read_loop write DIR     writes config-indented.json and config-compact.json
//        json_read_loop read FILE SECONDS [plain-heap]
// The second prints one line: "tandrel FILE reads N median_ms X cpu_median_ms C faults_per_read
// Y", the CPU time being the process's, that is the loop's (steadier than the clock on a loaded
// machine). The heap is set up as the host sets it at start-up, or left as the C library starts
// it with plain-heap.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "inputs.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

// The process's processor time; the loop is its only busy thread.
double cpu_ms() {
    return static_cast<double>(std::clock()) * 1e3 / CLOCKS_PER_SEC;
}

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

int write_inputs(const std::filesystem::path& dir) {
    const config::AppConfig c = bench::big_config(10'000);
    for (auto [name, layout] : {std::pair{"config-indented.json", json::Layout::Indented},
                                std::pair{"config-compact.json", json::Layout::Compact}}) {
        if (Status s = platform::write_file(dir / name, c.to_json(layout)); !s) {
            std::fprintf(stderr, "%s\n", s.error().c_str());
            return 1;
        }
    }
    return 0;
}

int read_loop(const char* file, double seconds) {
    auto text = platform::read_text(file);
    if (!text) {
        std::fprintf(stderr, "%s\n", text.error().c_str());
        return 1;
    }
    if (!config::AppConfig::from_json_text(*text)) return 1;  // untimed, as serde's first read
    std::vector<double> times, cpu;
    const long faults_before = minor_faults();
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end || times.size() < 5) {
        const auto t = Clock::now();
        const double c = cpu_ms();
        {
            auto config = config::AppConfig::from_json_text(*text);
            if (!config) return 1;
        }
        cpu.push_back(cpu_ms() - c);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    const long faults = minor_faults() - faults_before;
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("tandrel %s reads %zu median_ms %.3f cpu_median_ms %.3f faults_per_read %.1f\n",
                file, times.size(), times[times.size() / 2], cpu[cpu.size() / 2],
                static_cast<double>(faults) / static_cast<double>(times.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3) return write_inputs(argv[2]);
    if (mode == "read" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "plain-heap"))) {
        if (argc == 4) platform::keep_heap_for_reuse();
        return read_loop(argv[2], std::atof(argv[3]));
    }
    std::fprintf(stderr, "usage: json_read_loop write DIR | read FILE SECONDS [plain-heap]\n");
    return 2;
}
