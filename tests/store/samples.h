/*
 * Fixed test configurations shared by the store tests. shortcut and profile make single records,
 * sample_config assembles two profiles with AI settings, and large_config builds one profile of
 * any size. Every value is fixed, so results compare equal across calls and against serialized
 * text.
 */
#pragma once

#include <string>
#include <vector>

#include "config/records.h"

namespace tandrel::testing {

// Every shortcut gets a hotkey trigger, the same three actions and fixed timestamps. Only the id,
// the name built from it and the combo vary.
inline config::Shortcut shortcut(std::string id, std::string combo = "Ctrl+Alt+K") {
    config::Shortcut s;
    s.id = id;
    s.name = "Shortcut " + id;
    s.trigger.v = config::Trigger::Hotkey{std::move(combo)};
    // The typed text carries quotes, a newline and non-ASCII bytes, which its JSON form must
    // escape or pass through intact.
    s.actions = {config::Action{config::Action::ActivateApp{"notepad"}},
                 config::Action{config::Action::Wait{250}},
                 config::Action{config::Action::TypeText{"h\xC3\xA9llo \"there\"\n"}}};
    s.created_at = 1700000000000;
    s.updated_at = 1700000000001;
    return s;
}

// The name is built from the id, so profile("p1", ...) is named "Profile p1".
inline config::Profile profile(std::string id, std::vector<config::Shortcut> shortcuts) {
    return config::Profile{id, "Profile " + id, std::move(shortcuts)};
}

// Two profiles, the second active, and AI settings with a key.
inline config::AppConfig sample_config() {
    config::AppConfig c;
    c.profiles = {profile("work", {shortcut("w1")}),
                  profile("home", {shortcut("h1", "Ctrl+Shift+H"), shortcut("h2", "F9")})};
    c.active_profile_id = "home";
    // The top-level list already matches the active profile, as migration leaves it, so a load
    // gives this value back equal.
    c.shortcuts = c.profiles[1].shortcuts;
    c.pause_hotkey = "Ctrl+Alt+Shift+P";
    c.onboarding_complete = true;
    // A non-empty key, which the export tests expect blanked in the file and kept in memory.
    c.ai_config = config::AiConfig{"anthropic", "claude", "sk-secret", ""};
    return c;
}

// A configuration with n shortcuts in one profile.
inline config::AppConfig large_config(int n) {
    config::AppConfig c;
    std::vector<config::Shortcut> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.push_back(shortcut("s" + std::to_string(i)));
    c.profiles = {profile("default", list)};
    c.shortcuts = std::move(list);
    return c;
}

}  // namespace tandrel::testing
