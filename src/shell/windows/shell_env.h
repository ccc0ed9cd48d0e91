#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "context/app_context.h"
#include "json/value.h"
#include "shell/app.h"
#include "shell/event_registry.h"
#include "shell/request.h"
#include "shell/windows/page_gate.h"

namespace tandrel::shell::windows {

class MainWindow;
class BrowserView;
class WinHotkeyService;

// What the bridge and the built-in commands work on. Main thread only.
struct ShellEnv {
    App& app;
    const context::AppContext& context;
    MainWindow& window;
    BrowserView& view;
    WinHotkeyService& hotkeys;
    EventRegistry events;  // emptied whenever another document is on top
    PageGate pages;        // the document on top, and what may reach it

    std::uint64_t page_generation() const { return pages.generation(); }
    // Posts to the page's channel, to the local document of that generation only.
    void post(std::uint64_t generation, std::string json);
    // Calls the page's callback `handler` with payload (compact JSON text).
    void callback(std::uint64_t handler, const std::string& payload_json);
    // Delivers event to every listener of the current page.
    void deliver(std::string_view event, const std::string& payload_json);
};

// A Reply whose answers travel back to the document that asked, on the main thread, from
// whichever thread answers. It settles once; a call dropped unanswered is rejected.
std::shared_ptr<Reply> make_reply(ShellEnv& env, std::string doc, std::uint64_t id);

// Runs an allowed built-in or plugin command and answers its request.
void run_builtin(ShellEnv& env, const Request& req);

}  // namespace tandrel::shell::windows
