#pragma once

#include <functional>

#include "common/result.h"
#include "shell/key_combo.h"

namespace tandrel::shell {

enum class KeyState { Pressed, Released };

// The system-wide hot-key service. One registration table shared by the host and the page.
// The handler is called with the service's table lock held, so it must not call back into
// register_combo or unregister_all. Calls made from a worker thread are carried out on the
// main thread while the caller waits.
class GlobalHotkeyService {
public:
    using Handler = std::function<void(const KeyCombo&, KeyState)>;

    virtual ~GlobalHotkeyService() = default;

    // Ok, or an error text when the combination is taken or refused.
    virtual Status register_combo(const KeyCombo& combo) = 0;
    virtual Status unregister_all() = 0;
};

}  // namespace tandrel::shell
