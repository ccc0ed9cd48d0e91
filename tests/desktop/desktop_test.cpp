// The X11 desktop backend on the test display, through the page's commands of a headless host:
// what a test window receives when actions type, press keys, activate, copy and open URLs.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include "app/setup.h"
#include "json/parse.h"
#include "json/writer.h"

#include "probe.h"
#include "shell/headless/headless_shell.h"

extern char** environ;

namespace tandrel::testing {
namespace {

namespace fs = std::filesystem;

json::Value action_list(const std::string& text) {
    auto v = json::parse(text);
    if (!v) ADD_FAILURE() << v.error() << " in " << text;
    return v ? *v : json::Value();
}

std::string quoted(const std::string& text) {
    return json::to_string(json::Value(text));
}

class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Under the test command the display is always there: its absence is a failure.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/test-env.sh";
        ASSERT_EQ(std::getenv("TANDREL_DESKTOP"), nullptr);
        setenv("NO_AT_BRIDGE", "1", 1);
    }

    shell::Answer run(const std::string& actions_json) {
        return host.invoke("run_action_sequence",
                           json::Object{{"actions", action_list(actions_json)}});
    }
    shell::Answer type(const std::string& text) {
        return run(R"([{"kind":"type_text","text":)" + quoted(text) + "}]");
    }
    shell::Answer keys(const std::string& combo) {
        return run(R"([{"kind":"send_keys","combo":)" + quoted(combo) + "}]");
    }
    // A key line of a modifier key itself ("key Control_L ...").
    static bool modifier_line(const std::string& l) {
        for (const char* m : {"key Control_", "key Shift_", "key Alt_", "key Super_", "key Meta_"})
            if (l.rfind(m, 0) == 0) return true;
        return false;
    }
    // The last key line of the window after `skip` lines that is not a modifier key of its own.
    static std::string last_key(const Probe& p, std::size_t skip) {
        std::string last;
        auto lines = p.events();
        for (std::size_t i = skip; i < lines.size(); ++i)
            if (lines[i].rfind("key ", 0) == 0 && !modifier_line(lines[i])) last = lines[i];
        return last;
    }

    shell::HeadlessShell host{app::make_shell_setup(config::AppConfig::defaults())};
};

std::string long_mixed_text(std::size_t n) {
    const std::vector<std::string> pieces = {
        "The ", "quick ", "brown ", "fox ", "é",     "ß",  "ü", "日本", "語", "😀",
        "\t",   "\n",     "{+}",    "~^%",  "Ωμέγα", "42", "A", "z",    "!?", "'\""};
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; chars < n; ++i) {
        const std::string& p = pieces[(i * 7) % pieces.size()];
        for (std::size_t j = 0; j < p.size() && chars < n;) {
            std::size_t len = 1;
            auto b = static_cast<unsigned char>(p[j]);
            if (b >= 0xF0)
                len = 4;
            else if (b >= 0xE0)
                len = 3;
            else if (b >= 0xC0)
                len = 2;
            out += p.substr(j, len);
            j += len;
            ++chars;
        }
    }
    return out;
}

// 120 distinct CJK characters, each three times in a scattered order: far more than the spare
// key codes can hold at once, so their keysyms change while the window is still reading.
std::string many_off_map() {
    std::string out;
    for (int i = 0; i < 360; ++i) {
        char32_t cp = 0x4E00 + static_cast<char32_t>((i * 37) % 120);
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

TEST_F(DesktopTest, TypedTextArrivesExactly) {
    struct Row {
        std::string name, text, expected;
    };
    const std::vector<Row> rows = {
        {"ascii", "Hello, World! 0123456789 ~`@#$&*_-=|\\:;<>,./?", ""},
        {"sendkeys specials", "+^%~(){}[]", ""},
        {"quotes", "don\xE2\x80\x99t 'quote' \"double\"", ""},
        {"accented",
         "d\xC3\xA9j\xC3\xA0 vu, \xC3\x87"
         "a \xC3\xB1 \xC3\xB8 \xC5\x93 \xC4\x9F",
         ""},
        {"cjk",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0 "
         "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
         ""},
        {"emoji beyond the BMP", "ok \xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xB3", ""},
        {"tabs and line breaks", "a\tb\nc\r\nd\re", "a\tb\nc\nd\ne"},
        {"2,000 characters", long_mixed_text(2000), ""},
        {"more characters off the map than spare keys", many_off_map(), ""},
    };
    Probe probe("tandrel-probe-type");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell::Answer a = type(row.text);
        ASSERT_TRUE(a.ok) << a.text;
        std::string expected = row.expected.empty() ? row.text : row.expected;
        EXPECT_EQ(probe.text_once(expected), expected);
        // Empty the view for the next row: select all, delete.
        ASSERT_TRUE(run(R"([{"kind":"send_keys","combo":"Ctrl+A"},
                            {"kind":"send_keys","combo":"Backspace"}])")
                        .ok);
        ASSERT_EQ(probe.text_once(""), "");
    }
}

TEST_F(DesktopTest, KeyCombinationsArriveWithTheirModifiers) {
    struct Row {
        std::string combo, expected;
    };
    const std::vector<Row> rows = {
        {"Ctrl+A", "key a ctrl"},
        {"Shift+Tab", "key ISO_Left_Tab shift"},
        {"F5", "key F5"},
        {"ctrl + shift + f12", "key F12 ctrl shift"},
        {"Alt+F4", "key F4 alt"},
        {"Win+E", "key e super"},
        {"Ctrl+%", "key percent ctrl shift"},
        {"Ctrl+\xC3\xA9", "key eacute ctrl"},      // not on the US map: a spare key code
        {"Ctrl+\xE2\x82\xAC", "key U+20AC ctrl"},  // likewise, as its Unicode keysym
        {"Enter", "key Return"},
        {"PageDown", "key Page_Down"},
        {"FwdDelete", "key Delete"},
    };
    Probe probe("tandrel-probe-keys");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.combo);
        std::size_t before = probe.events().size();
        shell::Answer a = keys(row.combo);
        ASSERT_TRUE(a.ok) << a.text;
        EXPECT_TRUE(probe.wait_event(row.expected, before)) << last_key(probe, before);
    }
    // A key combination of modifiers only presses nothing.
    EXPECT_EQ(keys("Ctrl+Shift").text, quoted("empty key in combo"));
}

// Key codes whose keysyms include `ks`, on the display's current map.
int codes_with(xcb_keysym_t ks) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    int found = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(map); ++i)
            found += syms[i] == ks;
        std::free(map);
    }
    xcb_disconnect(c);
    return found;
}

TEST_F(DesktopTest, SpareKeyCodesAreGivenBackAfterTheAction) {
    constexpr xcb_keysym_t kEuro = 0x20ac;
    Probe probe("tandrel-probe-spare");
    ASSERT_EQ(codes_with(kEuro), 0);
    ASSERT_TRUE(type("\xE2\x82\xAC \xE2\x82\xAC").ok);
    EXPECT_EQ(probe.text_once("\xE2\x82\xAC \xE2\x82\xAC"), "\xE2\x82\xAC \xE2\x82\xAC");
    EXPECT_EQ(codes_with(kEuro), 0);
}

TEST_F(DesktopTest, ModifiersStillHeldFromTheHotKeyNeverReachTheText) {
    Probe probe("tandrel-probe-held");
    // As right after a hot key: Ctrl and Alt still down (through XTEST, as xdotool holds them).
    std::size_t before = probe.events().size();
    ASSERT_EQ(run_command({"xdotool", "keydown", "ctrl+alt"}), 0);
    ASSERT_TRUE(probe.wait_event("key Alt_L ctrl", before));
    before = probe.events().size();
    shell::Answer a = type("held: aZ\n");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(probe.text_once("held: aZ\n"), "held: aZ\n");
    for (std::size_t i = before; i < probe.events().size(); ++i) {
        const std::string line = probe.events()[i];  // a copy: events() is a new list
        if (modifier_line(line)) continue;  // the release of the held keys
        EXPECT_EQ(line.find(" ctrl"), std::string::npos) << line;
        EXPECT_EQ(line.find(" alt"), std::string::npos) << line;
    }
    // A hold through XTEST is not taken up again afterwards: the server cannot tell a tool's
    // from the action's own (hands on a keyboard are: see hotkey_release_test.cpp).
    before = probe.events().size();
    ASSERT_EQ(run_command({"xdotool", "key", "b"}), 0);
    EXPECT_TRUE(probe.wait_event("key b", before)) << last_key(probe, before);
    ASSERT_EQ(run_command({"xdotool", "keyup", "ctrl+alt"}), 0);
}

TEST_F(DesktopTest, ActivateBringsTheMatchingWindowForward) {
    Probe first("Tandrel Probe One", "probe-one");
    Probe second("Tandrel Probe Two", "probe-two");  // has the focus now
    struct Row {
        std::string name;
        const Probe* expected;
    };
    // Instance or class, whole title, title start, title end; any case.
    const std::vector<Row> rows = {
        {"probe-one", &first},          {"PROBE-TWO", &second},      {"Probe-one", &first},
        {"tandrel probe two", &second}, {"Tandrel Probe O", &first}, {"probe two", &second},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t before = row.expected->events().size();
        shell::Answer a = run(R"([{"kind":"activate_app","name":)" + quoted(row.name) + "}]");
        ASSERT_TRUE(a.ok) << a.text;
        // The window got the focus (it already had it when the row names the focused one).
        bool focused = row.expected->wait_event("focus-in", before, std::chrono::seconds(2));
        auto lines = row.expected->events();
        std::string last_focus;
        for (const auto& l : lines)
            if (l.rfind("focus-", 0) == 0) last_focus = l;
        EXPECT_TRUE(focused || last_focus == "focus-in");
        EXPECT_EQ(last_focus, "focus-in");
    }
}

TEST_F(DesktopTest, ActivateStartsTheProgramByNameWhenNoWindowMatches) {
    std::string bin = make_temp_dir();
    std::string out = make_temp_dir();
    // A program on PATH whose window appears only once it is started.
    std::vector<std::string> argv = probe_argv(out, "tandrel-started", "tandrel-started");
    write_text_file(bin + "/tandrel-start-me",
                    "#!/bin/sh\nexec '" + argv[0] + "' '" + out + "' tandrel-started\n");
    fs::permissions(bin + "/tandrel-start-me", fs::perms::owner_all);
    std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);

    shell::Answer a = run(R"([{"kind":"activate_app","name":"tandrel-start-me"}])");
    EXPECT_TRUE(a.ok) << a.text;
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        shown = read_text_file(out + "/events").find("shown") != std::string::npos;
        usleep(20000);
    }
    EXPECT_TRUE(shown);

    shell::Answer missing = run(R"([{"kind":"activate_app","name":"tandrel-no-such-app"},
                                    {"kind":"type_text","text":"never"}])");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, quoted("activate_app failed: no window matches 'tandrel-no-such-app' "
                                   "and it cannot be started: No such file or directory (os "
                                   "error 2)"));
    setenv("PATH", path.c_str(), 1);
    if (int pid = std::atoi(read_text_file(out + "/pid").c_str()); pid > 0) kill(pid, SIGTERM);
    remove_tree(bin);
    remove_tree(out);
}

TEST_F(DesktopTest, CopyPasteAndTheClipboardInAUrlUseTheRealClipboard) {
    std::string bin = make_temp_dir();
    // The opener records its arguments, one per line.
    write_text_file(
        bin + "/xdg-open",
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + bin + "/opened'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);

    Probe probe("tandrel-probe-clip");
    ASSERT_TRUE(type("a b&c/\xC3\xA9").ok);
    ASSERT_EQ(probe.text_once("a b&c/\xC3\xA9"), "a b&c/\xC3\xA9");
    shell::Answer a = run(R"([{"kind":"send_keys","combo":"Ctrl+A"},
                              {"kind":"clipboard_copy"},
                              {"kind":"send_keys","combo":"End"},
                              {"kind":"clipboard_paste"},
                              {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%&r=%CLIPBOARD%"}])");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(probe.text_once("a b&c/\xC3\xA9"
                              "a b&c/\xC3\xA9"),
              "a b&c/\xC3\xA9"
              "a b&c/\xC3\xA9");
    EXPECT_EQ(read_text_file(bin + "/opened"),
              "https://x.test/?q=a%20b%26c%2F%C3%A9&r=a%20b%26c%2F%C3%A9\n");

    // An opener that fails is reported; one that does not exist too.
    write_text_file(bin + "/xdg-open", "#!/bin/sh\nexit 4\n");
    EXPECT_EQ(run(R"([{"kind":"run_url","url":"https://x.test/"}])").text,
              quoted("run_url failed: xdg-open exited with status 4"));
    EXPECT_EQ(run(R"([{"kind":"run_url","url":"--help"}])").text,
              quoted("run_url failed: cannot open `--help`"));
    setenv("PATH", path.c_str(), 1);
    remove_tree(bin);
}

// The WM_CLASS instance of the window the root's _NET_ACTIVE_WINDOW names, or "".
std::string active_window_instance() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    };
    std::string out;
    auto* active = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    if (active && xcb_get_property_value_length(active) == 4) {
        xcb_window_t w = *static_cast<xcb_window_t*>(xcb_get_property_value(active));
        auto* cls = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        if (cls)
            out = std::string(static_cast<const char*>(xcb_get_property_value(cls)))
                      .substr(0, static_cast<std::size_t>(xcb_get_property_value_length(cls)));
        std::free(cls);
    }
    std::free(active);
    xcb_disconnect(c);
    return out.substr(0, out.find('\0'));
}

TEST_F(DesktopTest, UnderAWindowManagerActivationAndAltF4GoThroughIt) {
    // A window manager of this test's own, stopped at its end.
    std::vector<char*> argv = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"),
                               nullptr};
    pid_t wm = -1;
    ASSERT_EQ(posix_spawnp(&wm, "openbox", nullptr, nullptr, argv.data(), environ), 0);
    struct StopWm {
        pid_t pid;
        ~StopWm() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stop{wm};
    {
        Probe first("Tandrel WM One", "wm-one");
        Probe second("Tandrel WM Two", "wm-two");
        for (int i = 0; i < 200 && active_window_instance() != "wm-two"; ++i)
            usleep(10000);
        ASSERT_EQ(active_window_instance(), "wm-two");  // the manager answers

        std::size_t before = first.events().size();
        shell::Answer a = run(R"([{"kind":"activate_app","name":"WM-ONE"}])");
        ASSERT_TRUE(a.ok) << a.text;
        EXPECT_TRUE(first.wait_event("focus-in", before));
        EXPECT_EQ(active_window_instance(), "wm-one");
    }
    // Alt+F4 reaches the manager, which closes the focused throwaway window.
    Probe throwaway("Tandrel WM Throwaway", "wm-throwaway");
    ASSERT_TRUE(keys("Alt+F4").ok);
    EXPECT_TRUE(throwaway.wait_event("closed"));
}

}  // namespace
}  // namespace tandrel::testing
