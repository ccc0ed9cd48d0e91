#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tandrel::platform {

enum class Modifier { Control, Shift, Alt, Super };

// Keys with a name of their own in a combination text; None means the key is literal text.
enum class NamedKey {
    None,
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
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Tab,
    Escape,
    Enter,
    Space,
    Backspace,
    Delete,
};

// A key combination as read from its text: modifiers in the order written (repeats kept), then
// either a named key or literal text (lower-cased, possibly empty). Literal text of several
// characters gets the modifiers on its first character only; the rest is typed plainly.
struct KeyChord {
    std::vector<Modifier> modifiers;
    NamedKey named = NamedKey::None;
    std::string text;
};

// The desktop work of the actions, one implementation per backend. Operations may run on any
// worker thread, several at once; each backend serialises what must not interleave.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Brings a window of the application to the front, or starts it when none is found.
    virtual Status activate_app(std::string_view name) = 0;
    virtual Status press_keys(const KeyChord& chord) = 0;
    virtual Status type_text(std::string_view text) = 0;
    // Opens a URL (already substituted) with the system's default handler.
    virtual Status open_url(std::string_view url) = 0;
    // The clipboard's text; an empty clipboard gives "". A failure fails the action that needed
    // the text, so a backend that counts a failed read as an empty clipboard gives "" instead.
    virtual Result<std::string> read_clipboard() = 0;
};

// The desktop backend of this system, or nullptr where there is none but PowerShell.
std::unique_ptr<Desktop> make_native_desktop();

}  // namespace tandrel::platform
