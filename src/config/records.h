#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/action.h"
#include "config/trigger.h"
#include "json/value.h"
#include "json/writer.h"

namespace tandrel::json {
class Reader;
template <class R>
struct RecordDesc;
}  // namespace tandrel::json

namespace tandrel::config {

// AI provider settings; the page also sends one alone as the AI commands' `config`.
struct AiConfig {
    std::string provider;
    std::string model;
    std::string api_key;
    std::string endpoint;

    bool operator==(const AiConfig&) const = default;

    void to_json(json::Writer& w) const;
    static Result<AiConfig> from_json(const json::Value& v);  // value input form
    static Result<AiConfig> from_text(json::Reader& r);       // text input form, at the value
    static const json::RecordDesc<AiConfig>& json_record();
};

struct Shortcut {
    std::string id;
    std::string name;
    Trigger trigger;
    std::vector<Action> actions;
    bool paused = false;
    std::int64_t created_at = 0;  // JSON key createdAt
    std::int64_t updated_at = 0;  // JSON key updatedAt

    bool operator==(const Shortcut&) const = default;

    void to_json(json::Writer& w) const;
    static Result<Shortcut> from_json(const json::Value& v);
    static Result<Shortcut> from_text(json::Reader& r);  // text input form, at the value
    static const json::RecordDesc<Shortcut>& json_record();
    static Result<std::vector<Shortcut>> list_from_json(const json::Value& v);
    static Result<std::vector<Shortcut>> list_from_text(json::Reader& r);
};

struct Profile {
    std::string id;
    std::string name;
    std::vector<Shortcut> shortcuts;

    bool operator==(const Profile&) const = default;

    void to_json(json::Writer& w) const;
    static Result<Profile> from_json(const json::Value& v);
    static Result<Profile> from_text(json::Reader& r);  // text input form, at the value
    static const json::RecordDesc<Profile>& json_record();
    static Result<std::vector<Profile>> list_from_json(const json::Value& v);
    static Result<std::vector<Profile>> list_from_text(json::Reader& r);
};

inline std::string default_active_profile_id() {
    return "default";
}

// The whole persisted configuration. Copies are deep (plain value semantics).
struct AppConfig {
    std::vector<Shortcut> shortcuts;
    std::string pause_hotkey = "Ctrl+Alt+P";  // JSON key pauseHotkey
    bool paused = false;
    bool onboarding_complete = false;  // JSON key onboardingComplete
    std::vector<Profile> profiles;
    std::string active_profile_id = default_active_profile_id();  // JSON key activeProfileId
    std::optional<AiConfig> ai_config;                            // JSON key aiConfig

    bool operator==(const AppConfig&) const = default;

    // Holds the "default" / "Default" profile, unlike a read of {}.
    static AppConfig defaults();

    std::string to_json(json::Layout layout) const;
    void to_json(json::Writer& w) const;
    static Result<AppConfig> from_json_text(std::string_view text);  // text input form
    static Result<AppConfig> from_json(const json::Value& v);        // value input form
    static const json::RecordDesc<AppConfig>& json_record();
};

}  // namespace tandrel::config
