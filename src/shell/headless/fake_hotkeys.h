#pragma once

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

private:
    mutable std::recursive_mutex table_lock_;
    std::vector<KeyCombo> table_;
    Handler handler_;
    std::string refuse_;
};

}  // namespace tandrel::shell
