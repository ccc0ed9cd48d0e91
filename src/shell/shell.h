#pragma once

#include <functional>

#include "common/result.h"
#include "shell/app.h"
#include "shell/global_hotkeys.h"
#include "shell/request.h"

namespace tandrel::shell {

// What the host hands a shell backend before it is built.
struct ShellSetup {
    bool url_opener = false;      // the URL-opener plugin, with its defaults
    bool global_hotkeys = false;  // the global hot-key plugin
    // The one handler of every hot key, called with the service's table lock held.
    std::function<void(App&, const KeyCombo&, KeyState)> hotkey_handler;
    // Registers the managed state on the application handle.
    std::function<void(App&)> manage;
    // Runs once on the main thread when the event loop starts, after the main window exists.
    std::function<Status(App&)> setup;
    // Gets every application command; false when the name is not one of its commands.
    std::function<bool(Request)> command_handler;
};

}  // namespace tandrel::shell
