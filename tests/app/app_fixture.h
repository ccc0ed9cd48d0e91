#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/setup.h"
#include "shell/headless/headless_shell.h"
#include "store/temp_home.h"

namespace tandrel::app {

// The host's commands through a headless shell, with the configuration in a temporary
// XDG_CONFIG_HOME.
class AppCommands : public ::testing::Test {
protected:
    void start(config::AppConfig loaded = config::AppConfig::defaults()) {
        shell_ = std::make_unique<shell::HeadlessShell>(make_shell_setup(std::move(loaded)));
    }
    shell::Answer call(std::string name, json::Value args = json::Object{}) {
        if (!shell_) start();
        return shell_->invoke(std::move(name), std::move(args));
    }
    AppState& state() { return shell_->app().state<AppState>(); }
    config::AppConfig running() {
        return state().config.with([](auto& c) { return c; }).value();
    }
    void poison() {
        EXPECT_THROW((void)state().config.with([](auto&) { throw std::runtime_error("failed"); }),
                     std::runtime_error);
    }

    testing::TempConfigHome home_;
    std::unique_ptr<shell::HeadlessShell> shell_;  // after home_: gone before it
};

inline json::Value as_value(const config::AppConfig& c) {
    return json::parse(c.to_json(json::Layout::Compact)).value();
}

inline json::Value text(const std::string& s) {
    return json::Value(s);
}

// Nothing was written under the configuration home. On Windows the fixture makes the roaming
// folder itself (the system's folder always exists); elsewhere it is not there at all.
inline bool nothing_written(const testing::TempConfigHome& home) {
    return !std::filesystem::exists(home.home()) || std::filesystem::is_empty(home.home());
}

}  // namespace tandrel::app
