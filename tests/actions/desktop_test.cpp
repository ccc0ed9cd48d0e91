// The runner over a recording desktop, the reading of key combinations into chords, the choice
// of backend and the X11 backend's pure parts (window matching, keysyms) and its errors when
// there is no X11 display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "actions/desktop_choice.h"
#include "actions/fake_powershell.h"
#include "actions/runner.h"
#include "actions/scripts.h"
#include "actions/sendkeys.h"
#include "config/action.h"
#include "platform/linux/x11_keysym.h"
#include "platform/linux/x11_windows.h"

namespace tandrel::actions {
namespace {

using config::Action;
using platform::KeyChord;
using platform::Modifier;
using platform::NamedKey;

// Records every call as one line; fails the call whose line equals `fail_on`.
class RecordingDesktop : public platform::Desktop {
public:
    Status activate_app(std::string_view name) override {
        return note("activate " + std::string(name));
    }
    // Flattens a chord into one comparable line: each modifier as its enum's integer, then the
    // named key's integer and the text inside brackets, so the tests can compare chords as plain
    // strings.
    Status press_keys(const KeyChord& c) override {
        std::string line = "press";
        for (Modifier m : c.modifiers)
            line += " " + std::to_string(static_cast<int>(m));
        line += " [" + std::to_string(static_cast<int>(c.named)) + "|" + c.text + "]";
        return note(line);
    }
    Status type_text(std::string_view text) override { return note("type " + std::string(text)); }
    Status open_url(std::string_view url) override { return note("open " + std::string(url)); }
    // The read is logged before the check, so a failing read still shows in calls; this is how
    // tests see whether a URL caused a read at all.
    Result<std::string> read_clipboard() override {
        calls.push_back("read clipboard");
        if (!clipboard) return err("no clipboard");
        return *clipboard;
    }

    // Every call in the order it was made, including the one that failed.
    std::vector<std::string> calls;
    // A call whose whole recorded line equals this text returns an error, after it has been
    // recorded.
    std::string fail_on;
    // Left unset, read_clipboard fails with "no clipboard".
    std::optional<std::string> clipboard;

private:
    // Records first and compares second, so the failing call appears in calls and its error is
    // "failed on " followed by the line.
    Status note(std::string line) {
        calls.push_back(line);
        if (line == fail_on) return err("failed on " + line);
        return {};
    }
};

// Builds an expected line by running the chord through a fresh RecordingDesktop, so expectations
// share the recorder's formatting instead of hard-coding enum numbers; the status is ignored.
std::string press(std::vector<Modifier> mods, NamedKey k, std::string text = "") {
    RecordingDesktop d;
    Status st = d.press_keys(KeyChord{std::move(mods), k, std::move(text)});
    (void)st;
    return d.calls[0];
}

// Eight actions give eight lines: Wait leaves none, and a single clipboard read appears just
// before the first URL.
TEST(Runner, EveryKindReachesTheDesktopInOrder) {
    RecordingDesktop d;
    // A space, a slash and two non-ASCII bytes, so the expected URL shows each one
    // percent-encoded: the space as %20, the slash as %2F and each byte as %XX.
    d.clipboard = "a b/\xC3\xA9";
    Status st = run_sequence(
        {Action{Action::ActivateApp{"Notes"}}, Action{Action::SendKeys{"Ctrl+Shift+Tab"}},
         Action{Action::TypeText{"hi+"}}, Action{Action::Wait{1}},
         Action{Action::RunUrl{"https://x.test/?q=%CLIPBOARD%&r=%CLIPBOARD%"}},
         Action{Action::RunUrl{"https://x.test/%clipboard%"}}, Action{Action::ClipboardCopy{}},
         Action{Action::ClipboardPaste{}}},
        d);
    ASSERT_TRUE(st) << st.error();
    // ClipboardCopy and ClipboardPaste reach the desktop as key presses of Control with the text
    // keys c and v, not as clipboard calls.
    const std::vector<std::string> expected = {
        "activate Notes",
        press({Modifier::Control, Modifier::Shift}, NamedKey::Tab),
        "type hi+",
        "read clipboard",  // once for both tokens
        "open https://x.test/?q=a%20b%2F%C3%A9&r=a%20b%2F%C3%A9",
        "open https://x.test/%clipboard%",  // not the exact token: no read
        press({Modifier::Control}, NamedKey::None, "c"),
        press({Modifier::Control}, NamedKey::None, "v"),
    };
    EXPECT_EQ(d.calls, expected);
}

// The first failing action's error text is returned as is, and the actions after it never run.
TEST(Runner, AFailureStopsTheSequenceWithItsTextUnchanged) {
    RecordingDesktop d;
    d.fail_on = "type one";
    Status st = run_sequence({Action{Action::TypeText{"one"}}, Action{Action::TypeText{"two"}}}, d);
    EXPECT_EQ(st.error(), "failed on type one");
    EXPECT_EQ(d.calls, std::vector<std::string>{"type one"});

    // A combination of modifiers only fails before the desktop sees anything.
    RecordingDesktop e;
    st = run_sequence({Action{Action::SendKeys{"Ctrl+Shift"}}, Action{Action::TypeText{"x"}}}, e);
    EXPECT_EQ(st.error(), "empty key in combo");
    EXPECT_TRUE(e.calls.empty());
}

// The recorder's failed read becomes the URL action's error. The PowerShell backend instead opens
// the URL with the token replaced by nothing.
TEST(Runner, AFailedClipboardReadFailsTheUrlUnlessTheBackendCountsItAsEmpty) {
    RecordingDesktop d;  // its read fails
    Status st = run_sequence({Action{Action::RunUrl{"https://x.test/?q=%CLIPBOARD%."}}}, d);
    EXPECT_EQ(st.error(), "no clipboard");
    EXPECT_EQ(d.calls, std::vector<std::string>{"read clipboard"});

    // PowerShell's failed Get-Clipboard gives the empty text, unreported.
    testing::FakePowershell ps;
    // Makes the fake's clipboard call exit with 1; the expected script shows the URL with
    // %CLIPBOARD% removed.
    ps.set("clip", "exit", "1");
    auto powershell = choose_desktop("powershell");
    ASSERT_TRUE(
        run_sequence({Action{Action::RunUrl{"https://x.test/?q=%CLIPBOARD%."}}}, *powershell));
    // scripts() leaves out the clipboard call, so only the Start-Process script remains.
    EXPECT_EQ(ps.scripts(), std::vector<std::string>{
                                fill_template(START_PROCESS_TEMPLATE, "https://x.test/?q=.")});
}

// The rows show that modifiers keep combo order and duplicates, and that key names ignore case.
// Unnamed keys such as F13 become lower-cased text. Delete means Backspace and FwdDelete means
// Delete. A trailing '+' or an empty combo gives an empty key with no error.
TEST(KeyChord, ReadsTheCombinationByTheSendKeysRules) {
    struct Row {
        std::string combo;
        std::vector<Modifier> mods;
        NamedKey named;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"Ctrl+Shift+Tab", {Modifier::Control, Modifier::Shift}, NamedKey::Tab, ""},
        {"alt + F4", {Modifier::Alt}, NamedKey::F4, ""},
        {"Win+E", {Modifier::Super}, NamedKey::None, "e"},
        {"Super+K", {}, NamedKey::None, "k"},  // "super" is a key here; the last key wins
        {"Ctrl+F13", {Modifier::Control}, NamedKey::None, "f13"},
        {"Ctrl+Ctrl+A", {Modifier::Control, Modifier::Control}, NamedKey::None, "a"},
        {"Ctrl+A+", {Modifier::Control}, NamedKey::None, ""},
        {"Ctrl+\xC3\x89", {Modifier::Control}, NamedKey::None, "\xC3\xA9"},
        {"Delete", {}, NamedKey::Backspace, ""},
        {"FwdDelete", {}, NamedKey::Delete, ""},
        {"space", {}, NamedKey::Space, ""},
        {"PageDown", {}, NamedKey::PageDown, ""},
        {"", {}, NamedKey::None, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.combo);
        auto chord = read_key_chord(row.combo);
        ASSERT_TRUE(chord) << chord.error();
        EXPECT_EQ(chord->modifiers, row.mods);
        EXPECT_EQ(chord->named, row.named);
        EXPECT_EQ(chord->text, row.text);
    }
    // Unlike the empty combo in the table, modifiers with no key are an error.
    EXPECT_EQ(read_key_chord("Ctrl+Shift").error(), "empty key in combo");
}

// Sets or unsets environment variables for the life of the object.
class EnvOverride {
public:
    // Saves the old value before changing it, so the destructor can restore it. Only the pointer
    // to the name is kept, so the name must outlive the object; string literals do.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Unsets the variable if it was absent at construction, instead of setting it to empty.
    ~EnvOverride() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty means the variable was unset, which is not the same as set to an empty value.
    std::optional<std::string> old_;
};

// With DISPLAY unset and WAYLAND_DISPLAY set, nullptr picks the X11 backend, which fails with the
// Wayland reason, while "powershell" sends its script through the fake.
TEST(DesktopChoice, TheVariableForcesPowershellElseTheSystemsOwnBackend) {
    testing::FakePowershell ps;
    EnvOverride display("DISPLAY", nullptr);
    EnvOverride wayland("WAYLAND_DISPLAY", "wayland-0");

    ASSERT_TRUE(choose_desktop("powershell")->type_text("x"));
    EXPECT_EQ(ps.scripts(), std::vector<std::string>{fill_template(SEND_KEYS_TEMPLATE, "x")});

    auto native = choose_desktop(nullptr);
    EXPECT_EQ(native->type_text("x").error(),
              "type_text failed: no X11 display in this Wayland session (DISPLAY is not set)");
    // Still only one script, so the native type_text started no PowerShell.
    EXPECT_EQ(ps.scripts().size(), 1u);  // the native backend started no powershell
}

// The same backend object gives different texts after the variables change, so it reads them at
// each call rather than when it is made. The EnvOverrides end in reverse order, which restores the
// outer values last.
TEST(X11Desktop, EachActionSaysWhyInAWaylandSessionWithoutX11) {
    EnvOverride display("DISPLAY", nullptr);
    EnvOverride wayland("WAYLAND_DISPLAY", "wayland-0");
    auto d = platform::make_native_desktop();
    const std::string why = "no X11 display in this Wayland session (DISPLAY is not set)";
    EXPECT_EQ(d->activate_app("gedit").error(), "activate_app failed: " + why);
    EXPECT_EQ(d->press_keys(*read_key_chord("Ctrl+C")).error(), "send_keys failed: " + why);
    EXPECT_EQ(d->type_text("x").error(), "type_text failed: " + why);
    EXPECT_EQ(d->read_clipboard().error(), "clipboard read failed: " + why);

    // Without WAYLAND_DISPLAY the reason drops the Wayland wording, and a DISPLAY that cannot be
    // opened is named in the error.
    EnvOverride plain("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(d->type_text("x").error(), "type_text failed: no X11 display (DISPLAY is not set)");
    EnvOverride bad("DISPLAY", ":9999");
    EXPECT_EQ(d->type_text("x").error(), "type_text failed: cannot open X display :9999");
}

// Text starting with '-' and empty text are refused with the URL quoted in backticks, whatever the
// display variables are.
TEST(X11Desktop, UrlsThatTheOpenerWouldReadAsOptionsAreRefused) {
    auto d = platform::make_native_desktop();
    EXPECT_EQ(d->open_url("-x").error(), "run_url failed: cannot open `-x`");
    EXPECT_EQ(d->open_url("").error(), "run_url failed: cannot open ``");
}

// The rows show the order of checks: a match on instance or class, ignoring case, comes first;
// then the whole title; then a title that starts or ends with the name. A name found only inside
// the title, or an empty name, matches nothing. Case folding covers non-ASCII letters.
TEST(X11Windows, NamesMatchClassThenTitleWholeThenAtEitherEnd) {
    using platform::x11::Match;
    using platform::x11::match_window;
    struct Row {
        std::string name, instance, klass, title;
        Match expected;
    };
    const std::vector<Row> rows = {
        {"gedit", "gedit", "Gedit", "notes.txt - gedit", Match::Class},
        {"GEDIT", "org.gnome.gedit", "Gedit", "", Match::Class},
        {"firefox", "Navigator", "firefox-esr", "Mozilla Firefox", Match::TitleSuffix},
        {"mozilla firefox", "Navigator", "firefox", "Start - Mozilla Firefox", Match::TitleSuffix},
        {"Start", "Navigator", "firefox", "Start - Mozilla Firefox", Match::TitlePrefix},
        {"Notes", "notes", "x", "Release Notes - Viewer", Match::Class},
        {"notes", "viewer", "Viewer", "Release Notes - Viewer", Match::None},  // not inside
        {"Ärger", "", "", "ärger", Match::Title},                              // any case
        {"", "", "", "", Match::None},
        {"term", "xterm", "XTerm", "bash", Match::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + " / " + row.title);
        EXPECT_EQ(match_window(row.name, row.instance, row.klass, row.title), row.expected);
    }
}

TEST(X11Keysyms, CharactersNamedKeysAndModifiers) {
    using platform::x11::keysym_for_char;
    const std::pair<char32_t, std::uint32_t> chars[] = {
        {U'a', 0x61},           {U'~', 0x7e},
        {U'\u00e9', 0xe9},      {U'\u00a0', 0xa0},
        {U'\n', 0xff0d},        {U'\r', 0xff0d},
        {U'\t', 0xff09},        {U'\u20ac', 0x10020ac},
        {U'\u65e5', 0x10065e5}, {U'\U0001F600', 0x101f600},
        {U'\u0080', 0x1000080},
    };
    // Newline and carriage return both map to the same keysym, and tab maps to its own.
    for (auto [cp, ks] : chars)
        EXPECT_EQ(keysym_for_char(cp), ks) << static_cast<std::uint32_t>(cp);
    using platform::x11::keysym_for_key;
    EXPECT_EQ(keysym_for_key(NamedKey::F1), 0xffbeu);
    EXPECT_EQ(keysym_for_key(NamedKey::F12), 0xffc9u);
    EXPECT_EQ(keysym_for_key(NamedKey::PageDown), 0xff56u);  // Next
    EXPECT_EQ(keysym_for_key(NamedKey::Backspace), 0xff08u);
    EXPECT_EQ(keysym_for_key(NamedKey::Delete), 0xffffu);
    EXPECT_EQ(platform::x11::keysym_for_modifier(Modifier::Super), 0xffebu);  // Super_L
}

}  // namespace
}  // namespace tandrel::actions
