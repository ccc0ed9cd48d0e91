/*
 * Runs the Windows shell from start to exit. It builds the hot-key service and the App, loads the
 * WebView2 runtime, makes the main window and browser view, and pumps messages until the window is
 * destroyed. The Shell record owns every piece. The window and view callbacks reach it through a
 * raw pointer, which stays valid because run keeps the record past the loop. Afterwards the sink
 * is detached, the view closed and pending tasks given two seconds; the record is then freed, or
 * leaked when tasks still run.
 */
#include "shell/windows/windows_backend.h"

#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <optional>

#include "context/app_context.h"
#include "platform/windows/wide.h"
#include "shell/permissions.h"
#include "shell/posted_event_sink.h"
#include "shell/windows/bridge_script.h"
#include "shell/windows/browser_view.h"
#include "shell/windows/launch_secret.h"
#include "shell/windows/main_thread.h"
#include "shell/windows/main_window.h"
#include "shell/windows/page_bridge.h"
#include "shell/windows/runtime_finder.h"
#include "shell/windows/shell_env.h"
#include "shell/windows/system_calls.h"
#include "shell/windows/win_hotkeys.h"

namespace tandrel::shell::windows {

namespace {

// App::emit from any thread: the event reaches the page's listeners on the main thread.
using EventSinkOnMain = PostedEventSink<ShellEnv, post_to_main>;

// Everything that lives while the loop runs, torn down in reverse order.
struct Shell {
    // Declared first so it is destroyed last. env and bridge hold references to the view, window
    // and App, so they come later and are destroyed first.
    EventSinkOnMain sink;
    std::unique_ptr<WinHotkeyService> hotkeys;
    std::unique_ptr<App> app;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<BrowserView> view;
    std::unique_ptr<ShellEnv> env;
    std::unique_ptr<PageBridge> bridge;
    ShellSetup setup;
    std::optional<std::string> failure;  // the view could not be made
};

std::string setup_failed(const std::string& cause) {
    std::string text = "Failed to setup app: " + cause;
    std::wstring wide = platform::to_wide(text);
    // The box has no owner window, since the window may not exist yet or may already be gone.
    system_calls().message_box(nullptr, wide.c_str(), L"Tandrel", MB_OK | MB_ICONERROR);
    return text;
}

// The browser view's data lives in the user's local application-data folder, in a folder
// named after the application, never beside the executable.
Result<std::wstring> user_data_folder(const context::AppContext& ctx) {
    PWSTR local = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local);
    // A failed call and a null path both yield an empty base, which is the only failure test
    // below.
    std::wstring base = SUCCEEDED(hr) && local ? std::wstring(local) : std::wstring();
    CoTaskMemFree(local);
    if (base.empty()) {
        return err("no local application-data folder: " +
                   platform::system_message(static_cast<DWORD>(hr)));
    }
    return base + L"\\" + platform::to_wide(ctx.description.identifier) + L"\\EBWebView";
}

// Tasks may still hand work to the main thread; serve them for a moment so they can finish.
// Those still running after that are left to the process's exit (an HTTP request has no
// time-out).
bool drain_tasks(App& app) {
    DWORD until = GetTickCount() + 2000;
    // GetTickCount counts milliseconds, so tasks get about 2000 ms. Each turn dispatches
    // everything queued, then waits up to 5 ms for new input.
    while (app.runtime().running() > 0 && GetTickCount() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return app.runtime().running() == 0;
}

Status open_window(Shell& shell, const context::AppContext& ctx, wv2::CreateEnvironmentFn entry) {
    const auto& settings = ctx.main_window();
    auto folder = user_data_folder(ctx);
    if (!folder) return std::move(folder).take_error();

    // The callbacks keep this pointer; the Shell is heap-allocated in run and outlives the loop
    // that delivers them.
    Shell* s = &shell;
    WindowEvents window_events;
    window_events.resized = [s](RECT r) {
        if (s->view) s->view->resize(r);
    };
    window_events.moved = [s] {
        if (s->view) s->view->moved();
    };
    window_events.focused = [s] {
        if (s->view) s->view->focus();
    };
    window_events.closing = [s] {
        if (s->view) s->view->close();
    };
    // Destroying the window, including from the failed callback, posts WM_QUIT, which ends the
    // loop in run.
    window_events.destroyed = [] { PostQuitMessage(0); };
    shell.window = std::make_unique<MainWindow>(settings, std::move(window_events));
    if (auto made = shell.window->create(); !made) return made;

    std::string secret = make_launch_secret();
    ViewOptions options;
    options.user_data_folder = std::move(*folder);
    options.script = bridge_script(secret, ctx, shell.setup.url_opener);
    options.url = context::page_url(ctx.description, settings);
    options.background = settings.background_color;
    options.devtools = settings.devtools.value_or(false);
    ViewEvents view_events;
    view_events.message = [s](const std::string& source, const std::optional<std::string>& text) {
        s->bridge->message(source, text);
    };
    view_events.new_window = [s](const std::string& uri, bool user) {
        // Pop-ups reach the bridge only when a URL opener was supplied; otherwise the event is
        // dropped.
        if (s->setup.url_opener) s->bridge->new_window(uri, user);
    };
    view_events.navigation_started = [s](std::uint64_t id) {
        s->env->pages.navigation_started(id);
    };
    view_events.navigation_ended = [s](std::uint64_t id) {
        for (const auto& json : s->env->pages.navigation_ended(id))
            s->view->post_json(json);
    };
    view_events.document = [s](std::uint64_t id, const std::string& source, bool error_page) {
        // A new document: the old one's listeners and pending answers are gone with it.
        s->env->events.clear();
        s->env->pages.committed(id, source, error_page);
    };
    view_events.frame_navigation = [s](const std::string& url) {
        s->env->pages.frame_navigation(url);
    };
    view_events.lost = [s] {
        s->env->events.clear();
        s->env->pages.lost();
    };
    // The setup hook runs once the window is whole; a view that cannot be made ends start-up
    // without it.
    view_events.ready = [s] {
        // The hook is posted to the main thread. A failed setup is only printed to stderr and does
        // not stop the app.
        post_to_main([s] {
            if (!s->setup.setup || s->failure) return;
            if (Status st = s->setup.setup(*s->app); !st) {
                std::fprintf(stderr, "[tandrel] setup failed: %s\n", st.error().c_str());
            }
        });
    };
    view_events.failed = [s](const std::string& error) {
        // Only the first error is kept. Destroying the window ends the loop, and run then reports
        // the error through setup_failed.
        if (s->failure) return;
        s->failure = error;
        if (s->window->hwnd()) DestroyWindow(s->window->hwnd());
    };
    // The view is made before env and bridge, which hold references to it, but started only after
    // them, so its events find s->env and s->bridge already set.
    shell.view = std::make_unique<BrowserView>(shell.window->hwnd(), std::move(options),
                                               std::move(view_events));
    PageGate pages([&ctx](std::string_view url) {
        return is_local_page(url, ctx.description.dev_server_url);
    });
    shell.env.reset(new ShellEnv{
        *shell.app, ctx, *shell.window, *shell.view, *shell.hotkeys, {}, std::move(pages)});
    // Attaching the sink lets App::emit reach the page; run detaches it again before teardown.
    shell.sink.attach(shell.env.get());
    shell.bridge = std::make_unique<PageBridge>(*shell.env, shell.setup.command_handler, secret);
    if (auto started = shell.view->start(entry); !started) return started;
    // The window is shown only after the view has started; a failed start returns with the window
    // still hidden.
    shell.window->show();
    return {};
}

}  // namespace

Status WindowsBackend::run(ShellSetup setup, const context::AppContext& ctx) {
    // The manifest asks for this too; a host without one (tests) gets the same sizes.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The result is kept so that CoUninitialize runs only when this call succeeded.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    start_main_thread();

    auto shell = std::make_unique<Shell>();
    shell->setup = std::move(setup);
    shell->hotkeys = std::make_unique<WinHotkeyService>();
    shell->app = std::make_unique<App>(shell->sink, *shell->hotkeys);
    shell->app->set_main_dispatcher(run_on_main_and_wait);
    // The handler is installed only when hot keys are enabled and a handler exists; otherwise
    // presses reach only page sinks.
    if (shell->setup.global_hotkeys && shell->setup.hotkey_handler) {
        Shell* s = shell.get();
        s->hotkeys->set_handler(
            [s](const KeyCombo& c, KeyState st) { s->setup.hotkey_handler(*s->app, c, st); });
    }
    // manage sees the App before any window or view exists.
    if (shell->setup.manage) shell->setup.manage(*shell->app);

    Status opened = [&]() -> Status {
        auto runtime = find_installed_runtime();
        if (!runtime) return std::move(runtime).take_error();
        auto entry = load_runtime(*runtime);
        if (!entry) return std::move(entry).take_error();
        return open_window(*shell, ctx, *entry);
    }();
    Status result;
    if (!opened) {
        result = err(setup_failed(opened.error()));
    } else {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (shell->failure) result = err(setup_failed(*shell->failure));
    }

    // Detached first so that events emitted by tasks still running no longer reach the env that is
    // about to be destroyed.
    shell->sink.attach(nullptr);
    if (shell->view) shell->view->close();
    bool drained = drain_tasks(*shell->app);
    stop_main_thread();
    if (!drained) {
        // Leaking the Shell keeps the App and its runtime alive until the process exits, for tasks
        // that are still running.
        shell.release();  // see drain_tasks
    } else {
        shell.reset();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

}  // namespace tandrel::shell::windows
