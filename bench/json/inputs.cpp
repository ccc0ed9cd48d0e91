/*
 * Builds the JSON benchmark inputs: a configuration of n generated shortcuts, and a generic JSON
 * text of repeated records grown to a requested size. big_config starts from the defaults, appends
 * shortcuts whose trigger, name suffix and action list are picked by index, copies them into the
 * first profile and sets the AI entry. actions_for supplies each shortcut's action list.
 */
#include "inputs.h"

namespace tandrel::bench {

namespace {

using config::Action;
using config::Trigger;

std::vector<Action> actions_for(std::size_t i) {
    std::vector<Action> a;
    // The index modulo 4 picks one of four action lists, so shortcut 6 gets case 2: activate,
    // paste, wait.
    switch (i % 4) {
        case 0:
            a.push_back({Action::SendKeys{"Ctrl+Shift+" + std::to_string(i % 10)}});
            a.push_back({Action::Wait{i * 7}});
            a.push_back(
                {Action::TypeText{"Gr\xc3\xbc\xc3\x9f"
                                  "e \"Team\"\n\t\xe2\x9c\x93 #" +
                                  std::to_string(i)}});
            break;
        case 1:
            a.push_back({Action::ClipboardCopy{}});
            a.push_back(
                {Action::RunUrl{"https://search.example/?q=%CLIPBOARD%&n=" + std::to_string(i)}});
            break;
        case 2:
            a.push_back({Action::ActivateApp{"Notepad \xe6\x97\xa5\xe6\x9c\xac"}});
            a.push_back({Action::ClipboardPaste{}});
            a.push_back({Action::Wait{18446744073709551615u}});
            break;
        default:
            a.push_back({Action::TypeText{"C:\\Users\\ann\\\x01 \xf0\x9f\x98\x80 line\r\nnext"}});
    }
    return a;
}

}  // namespace

config::AppConfig big_config(std::size_t n) {
    config::AppConfig c = config::AppConfig::defaults();
    for (std::size_t i = 0; i < n; ++i) {
        config::Shortcut s;
        s.id = "sc-" + std::to_string(i);
        // Indices divisible by 3 get a quoted suffix, so names 0, 3 and 6 carry escaped quotes.
        s.name = "Shortcut \xe2\x84\x96" + std::to_string(i) + (i % 3 ? "" : " \"quoted\"");
        // Every fifth shortcut gets a hotstring trigger and the rest a hotkey whose letter cycles
        // A to Z; i = 27 gives Ctrl+Alt+B.
        if (i % 5 == 0)
            s.trigger = {Trigger::Hotstring{";t" + std::to_string(i), "expansion\n\xc3\xa9"}};
        else
            s.trigger = {
                Trigger::Hotkey{"Ctrl+Alt+" + std::string(1, static_cast<char>('A' + i % 26))}};
        s.actions = actions_for(i);
        s.paused = i % 7 == 0;
        s.created_at = 1700000000000 + static_cast<std::int64_t>(i);
        s.updated_at = -static_cast<std::int64_t>(i);
        c.shortcuts.push_back(std::move(s));
    }
    // Indexing profiles[0] needs defaults() to return at least one profile; the whole list is
    // copied, so it is serialised twice.
    c.profiles[0].shortcuts = c.shortcuts;
    c.ai_config = config::AiConfig{"anthropic", "claude", "sk-\xc3\xa9", ""};
    return c;
}

std::string generic_document(std::size_t bytes) {
    std::string out = "[";
    // The loop checks the size only before appending, so the text overshoots `bytes` by up to one
    // record plus the closing bracket; with bytes 0 the result is "[]".
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        if (i) out += ',';
        out +=
            R"({"id":)" + std::to_string(i) + R"(,"score":)" + std::to_string(i * 0.37) +
            R"(,"neg":-)" + std::to_string(i * 13) + R"(,"name":"item \u00e9\"x\" )" +
            std::to_string(i) +
            R"(","tags":["a","b\n",null,true,false],"nested":{"k":[1,2,[3,{"z":1.5e-7}]],"s":"\u2713 ok"}})";
    }
    out += "]";
    return out;
}

}  // namespace tandrel::bench
