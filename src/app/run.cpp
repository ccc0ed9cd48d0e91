/*
 * Starts the host. It loads the configuration or falls back to the defaults, builds the shell
 * setup, builds the application context on a large-stack thread, then runs the shell backend. A
 * failure of the context or the backend is printed to stderr with a prefix and gives exit status
 * 101. A configuration that cannot be loaded is not a failure.
 */
#include "app/run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/big_stack.h"
#include "app/setup.h"
#include "config/store.h"
#include "context/app_context.h"
#include "platform/heap.h"

namespace tandrel::app {

namespace {

constexpr int kFatal = 101;
// 8 MiB, matching the figure named in the thread error text.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

int fatal(const std::string& report) {
    const std::string line = "[tandrel] " + report + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    // The report is written with one fwrite so it goes out as a single line.
    return kFatal;
}

// The context is built on a thread of its own with a large stack; start-up waits for it.
Result<context::AppContext> build_context() {
    std::optional<context::AppContext> built;
    std::string failure;
    // Exceptions are caught on the worker thread, since this caller could not catch them; their
    // text is kept in failure.
    Status started = run_on_thread_with_stack(kContextStack, [&] {
        try {
            built = context::build_app_context(context::EmbeddedAssets{});
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown failure";
        }
    });
    // The two failures differ: either the thread never started, or it ran and built nothing.
    if (!started) return err("unable to create thread with 8MiB stack: " + started.error());
    if (!built) {
        return err("the generated application context failed during creation: " + failure);
    }
    return std::move(*built);
}

}  // namespace

int run(shell::Backend& backend) {
    platform::keep_heap_for_reuse();
    // Whatever keeps the file from loading, the host starts on the defaults, silently.
    auto loaded = config::load_config_from_disk();
    config::AppConfig config = loaded ? std::move(*loaded) : config::AppConfig::defaults();
    shell::ShellSetup setup = make_shell_setup(std::move(config));
    auto context = build_context();
    if (!context) return fatal(context.error());
    // The setup is moved into the backend, and the context is lent from the Result for the whole
    // run.
    if (Status s = backend.run(std::move(setup), *context); !s) {
        return fatal("error while running tandrel application: " + s.error());
    }
    return 0;
}

}  // namespace tandrel::app
