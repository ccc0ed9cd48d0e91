/*
 * Implements the HotkeyHost fixture. SetUp makes a temporary configuration home, start builds a
 * headless shell from one configuration with standard error captured, and TearDown destroys the
 * host before ending the capture and dropping the home. The query helpers read the service's
 * registered table, the shared HOTKEY_MAP through its with accessor, the running configuration and
 * the file on disk. Each result is turned into texts or values that tests can compare directly.
 */
#include "hotkey/host_fixture.h"

#include "app/app_state.h"
#include "app/setup.h"
#include "config/store.h"
#include "hotkey/hotkey_map.h"
#include "hotkey/parse_combo.h"
#include "platform/files.h"

namespace tandrel::testing {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

void HotkeyHost::SetUp() {
    home_.emplace();
}

void HotkeyHost::TearDown() {
    host_.reset();  // waits for its tasks
    // Ends a capture that is still open, so it does not outlast the test.
    if (capturing_) GetCapturedStderr();
    // The home goes last, after the host has stopped using its folder.
    home_.reset();
}

void HotkeyHost::start(config::AppConfig config) {
    CaptureStderr();
    capturing_ = true;
    host_ = std::make_unique<shell::HeadlessShell>(app::make_shell_setup(std::move(config)));
}

std::string HotkeyHost::stderr_text() {
    std::string text = capturing_ ? GetCapturedStderr() : "";
    // Capturing restarts at once, so each call returns only what was written since the previous
    // call.
    CaptureStderr();
    return text;
}

namespace {

std::set<std::string> texts(const std::vector<shell::KeyCombo>& combos) {
    std::set<std::string> out;
    for (const auto& c : combos)
        out.insert(c.to_string());
    return out;
}

}  // namespace

std::set<std::string> HotkeyHost::registered() const {
    return texts(host_->hotkeys().registered());
}

std::set<std::string> HotkeyHost::armed() const {
    auto keys = hotkey::HOTKEY_MAP.with([](hotkey::HotkeyMap& m) {
        std::vector<shell::KeyCombo> out;
        for (const auto& [k, v] : m)
            out.push_back(k);
        return out;
    });
    // A poisoned map gives the single marker "<poisoned>" instead of keys, so comparisons fail
    // visibly.
    return keys ? texts(*keys) : std::set<std::string>{"<poisoned>"};
}

std::string HotkeyHost::map_value(const std::string& text) const {
    auto v = hotkey::HOTKEY_MAP.with([&](hotkey::HotkeyMap& m) {
        auto it = m.find(combo(text));
        if (it == m.end()) return std::string();
        // pause takes precedence: an entry with pause set reports "pause" whatever its shortcut_id
        // holds.
        return it->second.pause ? std::string("pause") : "shortcut " + it->second.shortcut_id;
    });
    return v ? *v : "<poisoned>";
}

bool HotkeyHost::press(const std::string& text, shell::KeyState s) {
    return host_->hotkeys().press(combo(text), s);
}

config::AppConfig HotkeyHost::running_config() {
    auto c =
        host_->app().state<app::AppState>().config.with([](config::AppConfig& c) { return c; });
    // When with yields nothing, a default configuration is returned.
    return c ? *c : config::AppConfig{};
}

config::AppConfig HotkeyHost::file_config() {
    auto text = platform::read_text(config::config_path());
    if (!text) ADD_FAILURE() << text.error();
    // After a failed read an empty text is still parsed, so both failures are reported.
    auto c = config::AppConfig::from_json_text(text ? *text : "");
    if (!c) ADD_FAILURE() << c.error();
    return c ? *c : config::AppConfig{};
}

shell::KeyCombo combo(const std::string& text) {
    auto c = hotkey::parse_combo(text);
    if (!c) ADD_FAILURE() << c.error();
    return c ? *c : shell::KeyCombo{};
}

config::Shortcut hotkey_shortcut(std::string id, std::string combo,
                                 std::vector<config::Action> actions) {
    config::Shortcut s;
    // name copies id before id is moved into s.id; swapping the two lines would leave name empty.
    s.name = id;
    s.id = std::move(id);
    s.trigger.v = config::Trigger::Hotkey{std::move(combo)};
    s.actions = std::move(actions);
    return s;
}

config::Action type_text(std::string text) {
    return config::Action{config::Action::TypeText{std::move(text)}};
}

}  // namespace tandrel::testing
