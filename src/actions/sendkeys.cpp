#include "actions/sendkeys.h"

#include <optional>

#include "actions/lowercase.h"
#include "common/utf8.h"

namespace tandrel::actions {

namespace {

std::optional<char> modifier_prefix(std::string_view lower) {
    if (lower == "ctrl" || lower == "control") return '^';
    if (lower == "shift") return '+';
    if (lower == "alt" || lower == "opt" || lower == "option") return '%';
    if (lower == "cmd" || lower == "command" || lower == "win" || lower == "meta") return '#';
    return std::nullopt;
}

std::optional<std::string> named_key(std::string_view lower) {
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        std::string_view digits = lower.substr(1);
        static constexpr std::string_view kF[] = {"1", "2", "3", "4",  "5",  "6",
                                                  "7", "8", "9", "10", "11", "12"};
        for (std::string_view n : kF)
            if (digits == n) return "{F" + std::string(n) + "}";
    }
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"up", "{UP}"},        {"down", "{DOWN}"},     {"left", "{LEFT}"},
        {"right", "{RIGHT}"},  {"home", "{HOME}"},     {"end", "{END}"},
        {"pageup", "{PGUP}"},  {"pagedown", "{PGDN}"}, {"tab", "{TAB}"},
        {"esc", "{ESC}"},      {"escape", "{ESC}"},    {"enter", "{ENTER}"},
        {"return", "{ENTER}"}, {"space", " "},         {"backspace", "{BS}"},
        {"delete", "{BS}"},    {"fwddelete", "{DEL}"}, {"forwarddelete", "{DEL}"},
    };
    for (const auto& [name, code] : kNames)
        if (name == lower) return std::string(code);
    return std::nullopt;
}

}  // namespace

Result<std::string> combo_to_sendkeys(std::string_view combo) {
    std::string prefix;
    std::optional<std::string_view> key;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = combo.find('+', start);
        std::string_view part = trim_white_space(combo.substr(start, plus - start));
        if (auto mod = modifier_prefix(unicode_lowercase(part))) {
            prefix += *mod;
        } else {
            key = part;  // empty parts too: the last key part wins
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (!key) return err("empty key in combo");
    std::string lower = unicode_lowercase(*key);
    auto named = named_key(lower);
    return prefix + (named ? *named : escape_sendkeys(lower));
}

std::string escape_sendkeys(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '%':
            case '(':
            case ')':
            case '+':
            case '[':
            case ']':
            case '^':
            case '{':
            case '}':
            case '~':
                out += '{';
                out += c;
                out += '}';
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace tandrel::actions
