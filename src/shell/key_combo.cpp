/*
 * Maps each key Code to its W3C name through a table indexed by the enum value, and builds the
 * text form of a combination from the modifier bits and that name.
 */
#include "shell/key_combo.h"

#include <iterator>
#include <utility>

namespace tandrel::shell {

namespace {

// In the order of Code.
constexpr std::string_view kCodeNames[] = {
    "KeyA",      "KeyB",      "KeyC",      "KeyD",      "KeyE",       "KeyF",        "KeyG",
    "KeyH",      "KeyI",      "KeyJ",      "KeyK",      "KeyL",       "KeyM",        "KeyN",
    "KeyO",      "KeyP",      "KeyQ",      "KeyR",      "KeyS",       "KeyT",        "KeyU",
    "KeyV",      "KeyW",      "KeyX",      "KeyY",      "KeyZ",       "Digit0",      "Digit1",
    "Digit2",    "Digit3",    "Digit4",    "Digit5",    "Digit6",     "Digit7",      "Digit8",
    "Digit9",    "Minus",     "Equal",     "Backslash", "Backquote",  "BracketLeft", "BracketRight",
    "Semicolon", "Quote",     "Comma",     "Period",    "Slash",      "F1",          "F2",
    "F3",        "F4",        "F5",        "F6",        "F7",         "F8",          "F9",
    "F10",       "F11",       "F12",       "F13",       "F14",        "F15",         "F16",
    "F17",       "F18",       "F19",       "F20",       "F21",        "F22",         "F23",
    "F24",       "ArrowUp",   "ArrowDown", "ArrowLeft", "ArrowRight", "Home",        "End",
    "PageUp",    "PageDown",  "Insert",    "Delete",    "Tab",        "Escape",      "Enter",
    "Space",     "Backspace",
};
// This checks only the count, so a Code added after Backspace without a name fails to compile, but
// names in the wrong order still compile.
static_assert(static_cast<std::size_t>(Code::Backspace) + 1 == std::size(kCodeNames));

}  // namespace

std::string_view code_name(Code c) {
    auto i = static_cast<std::size_t>(c);
    // Casting an arbitrary byte to Code can give an index past the table; such a value prints as
    // "Unidentified".
    return i < std::size(kCodeNames) ? kCodeNames[i] : std::string_view("Unidentified");
}

std::string KeyCombo::to_string() const {
    std::string out;
    // Modifiers always print in this fixed order, whatever order they were set in. For example,
    // kShift|kControl with KeyP gives "Control+Shift+KeyP".
    constexpr std::pair<Modifier, std::string_view> kMods[] = {
        {kAlt, "Alt"}, {kControl, "Control"}, {kShift, "Shift"}, {kSuper, "Super"}};
    for (const auto& [bit, name] : kMods) {
        if (modifiers & bit) {
            out += name;
            out += '+';
        }
    }
    out += code_name(key);
    return out;
}

}  // namespace tandrel::shell
