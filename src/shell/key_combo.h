#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel::shell {

// Modifier bits of a hot key.
enum Modifier : std::uint8_t {
    kAlt = 1 << 0,
    kControl = 1 << 1,
    kShift = 1 << 2,
    kSuper = 1 << 3,
};

// Key codes, named after the W3C KeyboardEvent `code` values.
enum class Code : std::uint8_t {
    KeyA,
    KeyB,
    KeyC,
    KeyD,
    KeyE,
    KeyF,
    KeyG,
    KeyH,
    KeyI,
    KeyJ,
    KeyK,
    KeyL,
    KeyM,
    KeyN,
    KeyO,
    KeyP,
    KeyQ,
    KeyR,
    KeyS,
    KeyT,
    KeyU,
    KeyV,
    KeyW,
    KeyX,
    KeyY,
    KeyZ,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Minus,
    Equal,
    Backslash,
    Backquote,
    BracketLeft,
    BracketRight,
    Semicolon,
    Quote,
    Comma,
    Period,
    Slash,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    F17,
    F18,
    F19,
    F20,
    F21,
    F22,
    F23,
    F24,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Tab,
    Escape,
    Enter,
    Space,
    Backspace,
};

// The W3C name of a code, e.g. "KeyP", "F12", "ArrowUp".
std::string_view code_name(Code c);

// One hot key: a modifier set and one key. Equal exactly when both members are equal.
struct KeyCombo {
    std::uint8_t modifiers = 0;  // Modifier bits
    Code key = Code::KeyA;

    bool operator==(const KeyCombo&) const = default;

    // Stable text, equal exactly for equal combinations: "Alt+Control+KeyP".
    std::string to_string() const;
};

struct KeyComboHash {
    std::size_t operator()(const KeyCombo& k) const {
        return (static_cast<std::size_t>(k.modifiers) << 8) | static_cast<std::size_t>(k.key);
    }
};

}  // namespace tandrel::shell
