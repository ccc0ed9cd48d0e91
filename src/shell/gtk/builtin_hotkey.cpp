/*
 * Binds a hot-key sink to the page generation current at registration, so presses arriving after
 * the window has loaded another document are dropped.
 */
#include "shell/gtk/builtin_env.h"
#include "shell/page_hotkey.h"

namespace tandrel::shell::gtk {

X11HotkeyService::PageSink page_sink(BuiltinEnv& env, std::uint64_t handler) {
    std::uint64_t generation = env.page_generation;
    return [&env, handler, generation](const std::string& text, KeyState state) {
        if (env.page_generation != generation) return;
        env.callback(handler, page_hotkey_event(text, state));
    };
}

}  // namespace tandrel::shell::gtk
