#include "platform/desktop.h"

namespace tandrel::platform {

// On Windows the actions act through PowerShell; there is no backend of its own.
std::unique_ptr<Desktop> make_native_desktop() {
    return nullptr;
}

}  // namespace tandrel::platform
