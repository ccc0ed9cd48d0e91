#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "common/result.h"
#include "json/value.h"
#include "shell/global_hotkeys.h"
#include "shell/runtime.h"

namespace tandrel::shell {

// Where emitted events go: every listener of the page (a backend supplies it).
class EventSink {
public:
    virtual ~EventSink() = default;
    // The payload is compact JSON text.
    virtual Status emit(std::string_view event, std::string payload_json) = 0;
};

// The application handle: managed state, events, the runtime and the hot-key service.
// It lives as long as the shell; command bodies and tasks hold references to it.
class App {
public:
    App(EventSink& events, GlobalHotkeyService& hotkeys) : events_(events), hotkeys_(hotkeys) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // One managed value per type.
    template <class T>
    void manage(std::shared_ptr<T> value) {
        states_[std::type_index(typeid(T))] = std::move(value);
    }
    template <class T>
    T* try_state() const {
        auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T& state() const {
        return *try_state<T>();
    }

    Status emit(std::string_view event, const json::Value& payload);
    // A record already written in the compact layout.
    Status emit_json(std::string_view event, std::string compact) {
        return events_.emit(event, std::move(compact));
    }
    // Runs fn on the main thread and waits for it; inline when already there. The backend
    // sets how (the GTK loop, or a lock that stands for the main thread in the headless shell).
    void run_on_main(const std::function<void()>& fn) {
        if (main_)
            main_(fn);
        else
            fn();
    }
    void set_main_dispatcher(std::function<void(const std::function<void()>&)> d) {
        main_ = std::move(d);
    }

    Runtime& runtime() { return runtime_; }
    GlobalHotkeyService& hotkeys() { return hotkeys_; }

private:
    EventSink& events_;
    GlobalHotkeyService& hotkeys_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    std::function<void(const std::function<void()>&)> main_;
    Runtime runtime_;  // last member: destroyed first, after tasks end
};

}  // namespace tandrel::shell
