#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/fake_powershell.h"
#include "config/records.h"
#include "shell/headless/headless_shell.h"
#include "store/temp_home.h"

namespace tandrel::testing {

// A headless host started from one configuration: its own configuration folder, a fake
// powershell on PATH, and standard error captured from start-up on.
class HotkeyHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the host; standard error is captured until stderr_text() is called.
    void start(config::AppConfig config);
    // Everything written to standard error since start (or the last call).
    std::string stderr_text();

    shell::HeadlessShell& host() { return *host_; }
    std::set<std::string> registered() const;  // the service's table, as texts
    std::set<std::string> armed() const;       // HOTKEY_MAP's keys, as texts
    // "pause", "shortcut {id}", or "" when the combination has no entry.
    std::string map_value(const std::string& combo) const;
    bool press(const std::string& combo, shell::KeyState s = shell::KeyState::Pressed);
    config::AppConfig running_config();
    config::AppConfig file_config();
    void wait_tasks() { host_->app().runtime().wait_idle(); }

    FakePowershell ps;

private:
    std::optional<TempConfigHome> home_;
    bool capturing_ = false;
    std::unique_ptr<shell::HeadlessShell> host_;
};

shell::KeyCombo combo(const std::string& text);
config::Shortcut hotkey_shortcut(std::string id, std::string combo,
                                 std::vector<config::Action> actions = {});
config::Action type_text(std::string text);

}  // namespace tandrel::testing
