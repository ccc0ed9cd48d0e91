#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "shell/builtin_host.h"

namespace tandrel::shell {

// The part of a shell's BuiltinHost that only forwards to what both shells keep alike: an
// env with the context, the listener registry, deliver and a hot-key service with page
// registrations, and a page_sink(env, handler) beside it that carries presses to the page.
template <class Env>
class EnvBuiltinHost : public BuiltinHost {
public:
    explicit EnvBuiltinHost(Env& env) : env_(env) {}

    const context::AppContext& context() const override { return env_.context; }
    EventRegistry& events() override { return env_.events; }
    void deliver(std::string_view event, const std::string& payload_json) override {
        env_.deliver(event, payload_json);
    }
    Status register_page_hotkey(const KeyCombo& combo, std::string text,
                                std::uint64_t handler) override {
        return env_.hotkeys.register_page(combo, std::move(text), page_sink(env_, handler));
    }
    void unregister_page_hotkey(const KeyCombo& combo) override {
        env_.hotkeys.unregister_combo(combo);
    }
    Status unregister_all_hotkeys() override { return env_.hotkeys.unregister_all(); }
    bool hotkey_registered(const KeyCombo& combo) override {
        return env_.hotkeys.is_registered(combo);
    }

protected:
    Env& env_;
};

}  // namespace tandrel::shell
