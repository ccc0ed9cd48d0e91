// The context is built once per process; the permission check runs on every call of the page.

#include <benchmark/benchmark.h>

#include "context/app_context.h"
#include "shell/permissions.h"

namespace {

using namespace tandrel;

// The whole context is built inside the loop with an empty argument, so this measures the
// per-process startup cost.
void BM_BuildAppContext(benchmark::State& state) {
    for (auto _ : state) {
        auto ctx = context::build_app_context({});
        benchmark::DoNotOptimize(ctx);
    }
}
BENCHMARK(BM_BuildAppContext);

void BM_AuthorizeGranted(benchmark::State& state) {
    const auto ctx = context::build_app_context({});
    // A window command from the "main" window at a local origin; set against
    // BM_AuthorizeAppCommand, which sends an app command name and a page path.
    const shell::Call call{"shell:window|inner_size", "main", "main", "http://127.0.0.1:1420/"};
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::authorize(ctx, call));
}
BENCHMARK(BM_AuthorizeGranted);

void BM_AuthorizeAppCommand(benchmark::State& state) {
    const auto ctx = context::build_app_context({});
    const shell::Call call{"load_config", "main", "main", "http://127.0.0.1:1420/index.html"};
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::authorize(ctx, call));
}
BENCHMARK(BM_AuthorizeAppCommand);

void BM_CheckOpenUrl(benchmark::State& state) {
    // Grants are resolved once outside the loop; the URL carries a 2,000-character path, so the
    // check is timed on a long input.
    const auto grants = context::resolve_permission_grants();
    const std::string url = "https://example.com/" + std::string(2000, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(shell::check_open_url(grants, url));
}
BENCHMARK(BM_CheckOpenUrl);

}  // namespace
