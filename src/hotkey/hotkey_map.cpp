/*
 * Defines the process-wide, guarded table from key combinations to hot-key targets.
 */
#include "hotkey/hotkey_map.h"

namespace tandrel::hotkey {

Guarded<HotkeyMap> HOTKEY_MAP;

}  // namespace tandrel::hotkey
