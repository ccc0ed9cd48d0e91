#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/global_hotkeys.h"

namespace tandrel::shell {

// In-process hot-key service for tests: one table, a combination taken once, the handler
// called with the table lock held, presses injected by the test.
class FakeHotkeyService : public GlobalHotkeyService {
public:
    void set_handler(Handler handler);

    Status register_combo(const KeyCombo& combo) override;
    Status unregister_all() override;

    // Test side.
    std::vector<KeyCombo> registered() const;
    bool press(const KeyCombo& combo, KeyState state = KeyState::Pressed);  // false: not registered
    void refuse_next(std::string error);  // the next register_combo fails with this text

    // Stands in for the service's hidden window on the main thread: register, unregister and
    // presses go through it, so they are ordered with everything else that runs there.
    using MainDispatcher = std::function<void(const std::function<void()>&)>;
    void set_main_dispatcher(MainDispatcher main);

private:
    void on_main(const std::function<void()>& fn) const;

    mutable std::recursive_mutex table_lock_;
    std::vector<KeyCombo> table_;
    Handler handler_;
    std::string refuse_;
    MainDispatcher main_;
};

}  // namespace tandrel::shell
