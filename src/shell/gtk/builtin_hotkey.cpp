#include "shell/gtk/builtin_env.h"

namespace tandrel::shell::gtk {

X11HotkeyService::PageSink page_sink(BuiltinEnv& env, std::uint64_t handler) {
    std::uint64_t generation = env.page_generation;
    return [&env, handler, generation](const std::string& text, KeyState state) {
        if (env.page_generation != generation) return;
        json::Object o;
        o.emplace("shortcut", text);
        o.emplace("state", state == KeyState::Pressed ? "Pressed" : "Released");
        env.callback(handler, json::Value(std::move(o)));
    };
}

}  // namespace tandrel::shell::gtk
