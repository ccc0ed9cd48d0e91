#include "actions/desktop_choice.h"

#include <cstdlib>

#include "actions/powershell.h"

namespace tandrel::actions {

std::unique_ptr<platform::Desktop> choose_desktop(const char* forced) {
    if (forced && std::string_view(forced) == "powershell") return make_powershell_desktop();
    if (auto native = platform::make_native_desktop()) return native;
    return make_powershell_desktop();
}

platform::Desktop& desktop() {
    // Never destroyed: detached tasks may still act while the process exits.
    static platform::Desktop* const chosen =
        choose_desktop(std::getenv(kDesktopVariable)).release();
    return *chosen;
}

}  // namespace tandrel::actions
