/*
 * Turns a textual key combination such as "Alt+F4" into a KeyChord and then into SendKeys
 * notation. read_key_chord splits the text on '+', sorts each trimmed, lower-cased part into a
 * modifier or the key, and maps the key to a NamedKey or keeps it as text. chord_to_sendkeys
 * writes one prefix character per modifier, then the key's braced name or escaped text.
 * escape_sendkeys is also used for typed text, so literal characters are never read as SendKeys
 * syntax.
 */
#include "actions/sendkeys.h"

#include <optional>

#include "actions/lowercase.h"
#include "common/utf8.h"

namespace tandrel::actions {

namespace {

using platform::Modifier;
using platform::NamedKey;

// Expects already lower-cased input; several aliases map to the same modifier.
std::optional<Modifier> modifier_of(std::string_view lower) {
    if (lower == "ctrl" || lower == "control") return Modifier::Control;
    if (lower == "shift") return Modifier::Shift;
    if (lower == "alt" || lower == "opt" || lower == "option") return Modifier::Alt;
    if (lower == "cmd" || lower == "command" || lower == "win" || lower == "meta")
        return Modifier::Super;
    return std::nullopt;
}

NamedKey named_key(std::string_view lower) {
    // Only "f1" through "f12" match here; "f0" or "f13" fall through to the name table and end up
    // as literal text. "f10" matches index 9, giving F1 + 9, which relies on F1..F12 being
    // consecutive in NamedKey.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        static constexpr std::string_view kF[] = {"1", "2", "3", "4",  "5",  "6",
                                                  "7", "8", "9", "10", "11", "12"};
        for (int i = 0; i < 12; ++i)
            if (lower.substr(1) == kF[i])
                return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + i);
    }
    // "delete" means Backspace here, while forward delete needs "fwddelete" or "forwarddelete".
    static constexpr std::pair<std::string_view, NamedKey> kNames[] = {
        {"up", NamedKey::Up},
        {"down", NamedKey::Down},
        {"left", NamedKey::Left},
        {"right", NamedKey::Right},
        {"home", NamedKey::Home},
        {"end", NamedKey::End},
        {"pageup", NamedKey::PageUp},
        {"pagedown", NamedKey::PageDown},
        {"tab", NamedKey::Tab},
        {"esc", NamedKey::Escape},
        {"escape", NamedKey::Escape},
        {"enter", NamedKey::Enter},
        {"return", NamedKey::Enter},
        {"space", NamedKey::Space},
        {"backspace", NamedKey::Backspace},
        {"delete", NamedKey::Backspace},
        {"fwddelete", NamedKey::Delete},
        {"forwarddelete", NamedKey::Delete},
    };
    for (const auto& [name, key] : kNames)
        if (name == lower) return key;
    return NamedKey::None;
}

char prefix_of(Modifier m) {
    switch (m) {
        case Modifier::Control:
            return '^';
        case Modifier::Shift:
            return '+';
        case Modifier::Alt:
            return '%';
        case Modifier::Super:
            return '#';
    }
    // Reached only for a value outside the four enumerators.
    return '^';
}

std::string_view sendkeys_name(NamedKey k) {
    static constexpr std::string_view kF[] = {"{F1}", "{F2}", "{F3}", "{F4}",  "{F5}",  "{F6}",
                                              "{F7}", "{F8}", "{F9}", "{F10}", "{F11}", "{F12}"};
    // Indexes kF by the offset from F1, which relies on the same consecutive F1..F12 order.
    if (k >= NamedKey::F1 && k <= NamedKey::F12)
        return kF[static_cast<int>(k) - static_cast<int>(NamedKey::F1)];
    switch (k) {
        case NamedKey::Up:
            return "{UP}";
        case NamedKey::Down:
            return "{DOWN}";
        case NamedKey::Left:
            return "{LEFT}";
        case NamedKey::Right:
            return "{RIGHT}";
        case NamedKey::Home:
            return "{HOME}";
        case NamedKey::End:
            return "{END}";
        case NamedKey::PageUp:
            return "{PGUP}";
        case NamedKey::PageDown:
            return "{PGDN}";
        case NamedKey::Tab:
            return "{TAB}";
        case NamedKey::Escape:
            return "{ESC}";
        case NamedKey::Enter:
            return "{ENTER}";
        case NamedKey::Space:
            // Space is sent as a literal blank, not as a braced name.
            return " ";
        case NamedKey::Backspace:
            return "{BS}";
        case NamedKey::Delete:
            return "{DEL}";
        default:
            return "";
    }
}

}  // namespace

Result<platform::KeyChord> read_key_chord(std::string_view combo) {
    platform::KeyChord chord;
    std::optional<std::string_view> key;
    std::size_t start = 0;
    while (true) {
        // When no '+' remains, plus is npos, and npos - start makes substr take the rest of the
        // text.
        std::size_t plus = combo.find('+', start);
        std::string_view part = trim_white_space(combo.substr(start, plus - start));
        // Lower-casing is only for matching; the untouched part is kept as the key.
        if (auto mod = modifier_of(unicode_lowercase(part))) {
            chord.modifiers.push_back(*mod);
        } else {
            // "Ctrl+" yields an empty key and no error, giving "^"; only a combination made
            // entirely of modifiers, such as "Ctrl+Shift", has no key.
            key = part;  // empty parts too: the last key part wins
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (!key) return err("empty key in combo");
    std::string lower = unicode_lowercase(*key);
    chord.named = named_key(lower);
    // Unknown keys are kept lower-cased, so "Ctrl+A" becomes "^a".
    if (chord.named == NamedKey::None) chord.text = std::move(lower);
    return chord;
}

std::string chord_to_sendkeys(const platform::KeyChord& chord) {
    std::string out;
    for (Modifier m : chord.modifiers)
        out += prefix_of(m);
    // Modifiers are written in the order given, repeats included; "Alt+F4" gives "%{F4}".
    if (chord.named != NamedKey::None) return out += sendkeys_name(chord.named);
    return out += escape_sendkeys(chord.text);
}

Result<std::string> combo_to_sendkeys(std::string_view combo) {
    auto chord = read_key_chord(combo);
    if (!chord) return std::move(chord).take_error();
    return chord_to_sendkeys(*chord);
}

std::string escape_sendkeys(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Works byte by byte; UTF-8 lead and continuation bytes are all 0x80 or above, so they never
    // match the ASCII specials and pass through.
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
