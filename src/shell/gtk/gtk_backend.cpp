#include "shell/gtk/gtk_backend.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib defines Status as a macro; ours is the result type.
#undef Status

#include <chrono>
#include <memory>
#include <thread>

#include "context/app_context.h"
#include "platform/linux/child_environment.h"
#include "shell/gtk/gtk_event_sink.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_bridge.h"
#include "shell/gtk/page_scripts.h"
#include "shell/gtk/renderer.h"
#include "shell/gtk/x11_hotkeys.h"

namespace tandrel::shell::gtk {

namespace {

// Everything that lives while the loop runs, torn down in reverse order.
struct Shell {
    GtkEventSink sink;
    std::unique_ptr<X11HotkeyService> hotkeys;
    std::unique_ptr<App> app;
    std::unique_ptr<BuiltinEnv> env;
    std::unique_ptr<PageBridge> bridge;
    ShellSetup setup;
};

ViewOptions view_options(const context::AppContext& ctx, const ShellSetup& setup, bool software) {
    std::string id = ctx.description.identifier;
    ViewOptions o;
    o.software_rendering = software;
    o.data_dir = std::string(g_get_user_data_dir()) + "/" + id + "/webview";
    o.cache_dir = std::string(g_get_user_cache_dir()) + "/" + id + "/webview";
    const auto& source = ctx.description.dev_server_url;
    o.page_script = page_script(source, setup.url_opener);
    o.relay_script = relay_script(source);
    o.local_pattern = local_pattern(source);
    return o;
}

gboolean run_setup_hook(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->setup.setup) {
        Status st = shell->setup.setup(*shell->app);
        if (!st) g_printerr("[tandrel] setup failed: %s\n", st.error().c_str());
    }
    return G_SOURCE_REMOVE;
}

// Tasks may still hand work to the main thread (a re-registration after a pause toggle);
// serve them for a moment so they can finish. Those still running after that are left to
// the process's exit rather than waited for without end (an HTTP request has no time-out).
bool drain_tasks(App& app) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (app.runtime().running() > 0 && std::chrono::steady_clock::now() < until) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return app.runtime().running() == 0;
}

Status open_window(Shell& shell, const context::AppContext& ctx, bool software, HiddenGl& hidden) {
    const auto& settings = ctx.main_window();
    auto window = create_main_window(settings, view_options(ctx, shell.setup, software));
    hidden.restore_egl();
    if (!window) return err("Failed to setup app: " + window.error());
    shell.env.reset(new BuiltinEnv{*shell.app, ctx, *window, *shell.hotkeys, {}, 0});
    shell.sink.attach(shell.env.get());
    shell.bridge = std::make_unique<PageBridge>(*shell.env, shell.setup.command_handler);
    shell.bridge->attach();
    g_signal_connect(window->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    std::string url = context::page_url(ctx.description, settings);
    webkit_web_view_load_uri(window->view, url.c_str());
    show_main_window(*window, settings);
    return {};
}

// Mesa keeps its shader cache in the user's cache folder; keep ours in our own folder instead,
// unless the user chose a place. Set before any thread or web process starts, so all of them
// see it; programs that actions start keep their own caches. Mesa does not create the folder
// itself and complains at every start when it is missing.
void keep_caches_in_own_folder(const context::AppContext& ctx) {
    if (g_getenv("MESA_SHADER_CACHE_DIR")) return;
    std::string dir =
        std::string(g_get_user_cache_dir()) + "/" + ctx.description.identifier + "/mesa";
    g_mkdir_with_parents(dir.c_str(), 0700);
    platform::set_host_only_variable("MESA_SHADER_CACHE_DIR", dir.c_str());
}

}  // namespace

Status GtkBackend::run(ShellSetup setup, const context::AppContext& ctx) {
    keep_caches_in_own_folder(ctx);
    const bool software = software_rendering_only();
    HiddenGl hidden(software);
    const bool opened = gtk_init_check(nullptr, nullptr);
    hidden.restore_gdk();
    if (!opened) return err("cannot open the display");
    mark_main_thread();
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return err("the shell needs an X11 display");

    auto shell = std::make_unique<Shell>();
    shell->setup = std::move(setup);
    shell->hotkeys = std::make_unique<X11HotkeyService>(display);
    shell->app = std::make_unique<App>(shell->sink, *shell->hotkeys);
    shell->app->set_main_dispatcher(run_on_main_and_wait);
    if (shell->setup.global_hotkeys && shell->setup.hotkey_handler) {
        Shell* s = shell.get();
        s->hotkeys->set_handler(
            [s](const KeyCombo& c, KeyState st) { s->setup.hotkey_handler(*s->app, c, st); });
    }
    if (shell->setup.manage) shell->setup.manage(*shell->app);

    if (auto window = open_window(*shell, ctx, software, hidden); !window) return window;
    g_idle_add(run_setup_hook, shell.get());
    gtk_main();

    shell->sink.attach(nullptr);
    shell->env->window = MainWindow{};               // the widgets are gone with the window
    if (!drain_tasks(*shell->app)) shell.release();  // see drain_tasks
    return {};
}

}  // namespace tandrel::shell::gtk
