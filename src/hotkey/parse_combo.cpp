/*
 * Turns hot-key text such as "Ctrl+Shift+F5" into a KeyCombo. parse_combo splits on "+", trims
 * each part, and tries it first as a modifier in lower case, then as a key in upper case.
 * Modifiers build up as bits, and each key found replaces the one before. A key comes from a
 * single character, from F1 to F20, or from a name table; runs of codes are reached by offsets
 * from their first member.
 */
#include "hotkey/parse_combo.h"

#include <optional>
#include <string>

#include "hotkey/unicode.h"

namespace tandrel::hotkey {

using shell::Code;

namespace {

std::optional<std::uint8_t> modifier_of(std::string_view lower) {
    if (lower == "alt" || lower == "opt" || lower == "option") return shell::kAlt;
    if (lower == "ctrl" || lower == "control") return shell::kControl;
    if (lower == "shift") return shell::kShift;
    if (lower == "cmd" || lower == "command" || lower == "meta" || lower == "super")
        return shell::kSuper;
    return std::nullopt;
}

// This relies on Code values running in the same order as the letters, digits and function keys
// they map to; for example, 'C' becomes KeyA + 2.
Code offset(Code first, int by) {
    return static_cast<Code>(static_cast<int>(first) + by);
}

std::optional<Code> single_char_key(char c) {
    // Only capitals are tested, since key_of receives upper-case text.
    if (c >= 'A' && c <= 'Z') return offset(Code::KeyA, c - 'A');
    if (c >= '0' && c <= '9') return offset(Code::Digit0, c - '0');
    switch (c) {
        case '-':
            return Code::Minus;
        case '=':
            return Code::Equal;
        case '\\':
            return Code::Backslash;
        case '`':
            return Code::Backquote;
        default:
            return std::nullopt;
    }
}

std::optional<Code> function_key(std::string_view upper) {
    if (upper.size() < 2 || upper.size() > 3 || upper[0] != 'F') return std::nullopt;
    int n = 0;
    for (char c : upper.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // Leading zeros and out-of-range numbers fail: "F0", "F05" and "F21" give none, while "F20"
    // gives F1 + 19.
    if (upper[1] == '0' || n < 1 || n > 20) return std::nullopt;
    return offset(Code::F1, n - 1);
}

std::optional<Code> key_of(std::string_view upper) {
    // A single character goes only to single_char_key, so "F" alone is the letter key F, not a
    // function key.
    if (upper.size() == 1) return single_char_key(upper[0]);
    if (auto f = function_key(upper)) return f;
    static constexpr std::pair<std::string_view, Code> kNames[] = {
        {"MINUS", Code::Minus},
        {"EQUAL", Code::Equal},
        {"BACKSLASH", Code::Backslash},
        {"BACKTICK", Code::Backquote},
        {"BACKQUOTE", Code::Backquote},
        {"UP", Code::ArrowUp},
        {"DOWN", Code::ArrowDown},
        {"LEFT", Code::ArrowLeft},
        {"RIGHT", Code::ArrowRight},
        {"HOME", Code::Home},
        {"END", Code::End},
        {"PAGEUP", Code::PageUp},
        {"PAGEDOWN", Code::PageDown},
        {"TAB", Code::Tab},
        {"ESC", Code::Escape},
        {"ESCAPE", Code::Escape},
        {"ENTER", Code::Enter},
        {"RETURN", Code::Enter},
        {"SPACE", Code::Space},
        {"DELETE", Code::Backspace},
        {"BACKSPACE", Code::Backspace},
    };
    // The search is linear, and several names share a code, such as "ESC" and "ESCAPE".
    for (const auto& [name, code] : kNames)
        if (name == upper) return code;
    return std::nullopt;
}

}  // namespace

Result<shell::KeyCombo> parse_combo(std::string_view text) {
    shell::KeyCombo combo;
    bool have_key = false;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = text.find('+', start);
        // Empty parts, from "Ctrl++A" or a trailing "+", are skipped, so "+" itself can never be a
        // key.
        std::string_view part = trim_white_space(text.substr(start, plus - start));
        if (!part.empty()) {
            auto lower = ascii_lowercase(part);
            // When lowercasing yields nothing, the part is tried as a key; when uppercasing also
            // yields nothing, it counts as unknown.
            auto mod = lower ? modifier_of(*lower) : std::nullopt;
            if (mod) {
                // Naming a modifier twice is harmless because the bits are ORed.
                combo.modifiers |= *mod;
            } else {
                auto upper = ascii_uppercase(part);
                auto key = upper ? key_of(*upper) : std::nullopt;
                if (!key) return err("unknown key '" + std::string(part) + "'");
                combo.key = *key;
                have_key = true;
            }
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // Modifiers alone, such as "Ctrl+Shift", are refused.
    if (!have_key) return err("no key in '" + std::string(text) + "'");
    return combo;
}

}  // namespace tandrel::hotkey
