/*
 * Describes the four configuration records to the generic json record code. Each has a table of
 * its fields with their JSON keys, each marked required or defaulted, and a descriptor built from
 * that table on first use. Every to_json, from_json and from_text only forwards to json::write,
 * read_value or read_at, and the list forms read JSON arrays of the record. AppConfig alone adds a
 * whole-text writer with a chosen layout, a reader of whole text, and defaults().
 */
#include "config/records.h"

#include "json/record.h"

namespace tandrel::config {

namespace {

using json::defaulted;
using json::required;

// Keys are spelled as given here, not taken from the member names: AiConfig uses snake_case, while
// Shortcut and AppConfig use camelCase such as createdAt.
const json::Field<AiConfig> kAiConfig[] = {
    required<&AiConfig::provider>("provider"),
    required<&AiConfig::model>("model"),
    defaulted<&AiConfig::api_key>("api_key"),
    defaulted<&AiConfig::endpoint>("endpoint"),
};

const json::Field<Shortcut> kShortcut[] = {
    required<&Shortcut::id>("id"),
    required<&Shortcut::name>("name"),
    required<&Shortcut::trigger>("trigger"),
    required<&Shortcut::actions>("actions"),
    defaulted<&Shortcut::paused>("paused"),
    defaulted<&Shortcut::created_at>("createdAt"),
    defaulted<&Shortcut::updated_at>("updatedAt"),
};

const json::Field<Profile> kProfile[] = {
    required<&Profile::id>("id"),
    required<&Profile::name>("name"),
    defaulted<&Profile::shortcuts>("shortcuts"),
};

// Every AppConfig field is defaulted, so even {} reads without error and with no profiles, unlike
// defaults().
const json::Field<AppConfig> kAppConfig[] = {
    defaulted<&AppConfig::shortcuts>("shortcuts"),
    defaulted<&AppConfig::pause_hotkey>("pauseHotkey"),
    defaulted<&AppConfig::paused>("paused"),
    defaulted<&AppConfig::onboarding_complete>("onboardingComplete"),
    defaulted<&AppConfig::profiles>("profiles"),
    defaulted<&AppConfig::active_profile_id>("activeProfileId"),
    defaulted<&AppConfig::ai_config>("aiConfig"),
};

}  // namespace

const json::RecordDesc<AiConfig>& AiConfig::json_record() {
    // A function-local static is built once, on the first call, and its initialization is
    // thread-safe under the language rules; the field table it refers to is defined earlier in
    // this file.
    static const json::RecordDesc<AiConfig> d{"struct AiConfig", kAiConfig,
                                              "struct AiConfig with 4 elements"};
    return d;
}

const json::RecordDesc<Shortcut>& Shortcut::json_record() {
    static const json::RecordDesc<Shortcut> d{"struct Shortcut", kShortcut,
                                              "struct Shortcut with 7 elements"};
    return d;
}

const json::RecordDesc<Profile>& Profile::json_record() {
    static const json::RecordDesc<Profile> d{"struct Profile", kProfile,
                                             "struct Profile with 3 elements"};
    return d;
}

const json::RecordDesc<AppConfig>& AppConfig::json_record() {
    static const json::RecordDesc<AppConfig> d{"struct AppConfig", kAppConfig};
    return d;
}

void AiConfig::to_json(json::Writer& w) const {
    json::write(w, *this);
}
void Shortcut::to_json(json::Writer& w) const {
    json::write(w, *this);
}
void Profile::to_json(json::Writer& w) const {
    json::write(w, *this);
}
void AppConfig::to_json(json::Writer& w) const {
    json::write(w, *this);
}

std::string AppConfig::to_json(json::Layout layout) const {
    return json::write_text(*this, layout);
}

Result<AiConfig> AiConfig::from_json(const json::Value& v) {
    return json::read_value<AiConfig>(v);
}
Result<AiConfig> AiConfig::from_text(json::Reader& r) {
    return json::read_at<AiConfig>(r);
}
Result<Shortcut> Shortcut::from_json(const json::Value& v) {
    return json::read_value<Shortcut>(v);
}
Result<Shortcut> Shortcut::from_text(json::Reader& r) {
    return json::read_at<Shortcut>(r);
}
Result<Profile> Profile::from_json(const json::Value& v) {
    return json::read_value<Profile>(v);
}
Result<Profile> Profile::from_text(json::Reader& r) {
    return json::read_at<Profile>(r);
}

Result<std::vector<Shortcut>> Shortcut::list_from_json(const json::Value& v) {
    return json::read_value<std::vector<Shortcut>>(v);
}
Result<std::vector<Shortcut>> Shortcut::list_from_text(json::Reader& r) {
    return json::read_at<std::vector<Shortcut>>(r);
}
Result<std::vector<Profile>> Profile::list_from_json(const json::Value& v) {
    return json::read_value<std::vector<Profile>>(v);
}
Result<std::vector<Profile>> Profile::list_from_text(json::Reader& r) {
    return json::read_at<std::vector<Profile>>(r);
}

AppConfig AppConfig::defaults() {
    AppConfig c;
    // The profile takes default_active_profile_id(), the same value that active_profile_id starts
    // with, so the active id names an existing profile.
    c.profiles.push_back(Profile{default_active_profile_id(), "Default", {}});
    return c;
}

Result<AppConfig> AppConfig::from_json(const json::Value& v) {
    return json::read_value<AppConfig>(v);
}

Result<AppConfig> AppConfig::from_json_text(std::string_view text) {
    return json::read_text<AppConfig>(text);
}

}  // namespace tandrel::config
