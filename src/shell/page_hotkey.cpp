/*
 * Turns the page's hot-key text into a KeyCombo and builds the event object the page receives for
 * a press or release. The parser splits on '+', trims spaces and tabs and folds ASCII letters to
 * lower case. It then tries each part as a modifier name, and otherwise as a key: first a single
 * letter or digit, then a short alias, then the lower-cased W3C name of every Code.
 */
#include "shell/page_hotkey.h"

#include <optional>
#include <string>
#include <utility>

#include "json/value.h"

namespace tandrel::shell {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Only ASCII A to Z are folded; every other byte, including UTF-8, stays as it is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint8_t> modifier_of(const std::string& part) {
    static const std::pair<const char*, std::uint8_t> kNames[] = {
        {"ctrl", kControl},      {"control", kControl},
        {"cmdorctrl", kControl}, {"commandorcontrol", kControl},
        {"alt", kAlt},           {"option", kAlt},
        {"shift", kShift},       {"super", kSuper},
        {"meta", kSuper},        {"cmd", kSuper},
        {"command", kSuper},
    };
    for (const auto& [name, bit] : kNames) {
        if (part == name) return bit;
    }
    return std::nullopt;
}

std::optional<Code> key_of(const std::string& part) {
    if (part.size() == 1 && part[0] >= 'a' && part[0] <= 'z') {
        // Relies on KeyA to KeyZ and Digit0 to Digit9 being consecutive in Code: "k" gives KeyA +
        // 10, which is KeyK.
        return static_cast<Code>(static_cast<int>(Code::KeyA) + (part[0] - 'a'));
    }
    if (part.size() == 1 && part[0] >= '0' && part[0] <= '9') {
        return static_cast<Code>(static_cast<int>(Code::Digit0) + (part[0] - '0'));
    }
    static const std::pair<const char*, Code> kAliases[] = {
        {"-", Code::Minus},        {"=", Code::Equal},        {"\\", Code::Backslash},
        {"`", Code::Backquote},    {"[", Code::BracketLeft},  {"]", Code::BracketRight},
        {";", Code::Semicolon},    {"'", Code::Quote},        {",", Code::Comma},
        {".", Code::Period},       {"/", Code::Slash},        {"up", Code::ArrowUp},
        {"down", Code::ArrowDown}, {"left", Code::ArrowLeft}, {"right", Code::ArrowRight},
        {"esc", Code::Escape},     {"return", Code::Enter},   {"del", Code::Delete},
    };
    for (const auto& [name, code] : kAliases) {
        if (part == name) return code;
    }
    // W3C code names ("KeyK", "F12", "PageDown"), and letters and digits without their prefix.
    for (int i = 0; i <= static_cast<int>(Code::Backspace); ++i) {
        auto code = static_cast<Code>(i);
        std::string name = lower(code_name(code));
        if (part == name) return code;
    }
    return std::nullopt;
}

}  // namespace

Result<KeyCombo> parse_page_hotkey(std::string_view text) {
    // The text is trimmed first, so a blank string gets its own message instead of "empty part".
    if (trim(text).empty()) return err("empty hot key");
    KeyCombo combo;
    bool have_key = false;
    std::size_t start = 0;
    // The loop runs once past the last '+'. For "Ctrl+" (size 5), the second pass starts at 5,
    // finds no '+', reads an empty part and fails. For "Ctrl+K", start becomes 7, past size 6, and
    // the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('+', start);
        if (end == std::string_view::npos) end = text.size();
        std::string part = lower(trim(text.substr(start, end - start)));
        start = end + 1;
        if (part.empty()) return err("empty part in hot key '" + std::string(text) + "'");
        // A repeated modifier is accepted and only sets the same bit again.
        if (auto bit = modifier_of(part)) {
            combo.modifiers |= *bit;
            continue;
        }
        auto key = key_of(part);
        // An unknown part is reported before a second key, so "K+Foo" names "foo", while "K+J"
        // gives "more than one key".
        if (!key) return err("unknown part '" + part + "' in hot key '" + std::string(text) + "'");
        if (have_key) return err("more than one key in hot key '" + std::string(text) + "'");
        combo.key = *key;
        have_key = true;
    }
    if (!have_key) return err("no key in hot key '" + std::string(text) + "'");
    return combo;
}

json::Value page_hotkey_event(const std::string& text, KeyState state) {
    json::Object o;
    o.emplace("shortcut", text);
    o.emplace("state", state == KeyState::Pressed ? "Pressed" : "Released");
    return json::Value(std::move(o));
}

}  // namespace tandrel::shell
