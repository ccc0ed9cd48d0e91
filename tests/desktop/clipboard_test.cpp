// "%CLIPBOARD%" right after a copy, on the test display: applications that take the clipboard
// at once, late, from another window, or not at all, and one whose answer never comes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "actions/sendkeys.h"
#include "app/setup.h"
#include "json/parse.h"
#include "json/writer.h"
#include "owner_app.h"
#include "platform/linux/x11_clipboard_watch.h"
#include "probe.h"
#include "shell/headless/headless_shell.h"

namespace tandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/test-env.sh";
        ASSERT_EQ(std::getenv("TANDREL_DESKTOP"), nullptr);
    }
    void SetUp() override {
        // The opener records the URLs it gets, one per line.
        write_text_file(bin_ + "/xdg-open",
                        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + bin_ + "/opened'\n");
        fs::permissions(bin_ + "/xdg-open", fs::perms::owner_all);
        setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", path_.c_str(), 1);
        remove_tree(bin_);
    }

    shell::Answer run(const std::string& actions_json) {
        auto actions = json::parse(actions_json);
        if (!actions) ADD_FAILURE() << actions.error();
        return host.invoke("run_action_sequence",
                           json::Object{{"actions", actions ? *actions : json::Value()}});
    }
    // The URLs opened so far, then forgets them.
    std::string opened() {
        std::string text = read_text_file(bin_ + "/opened");
        fs::remove(bin_ + "/opened");
        return text;
    }

    std::string bin_ = make_temp_dir();
    std::string path_ = std::getenv("PATH");
    shell::HeadlessShell host{app::make_shell_setup(config::AppConfig::defaults())};
};

std::string quoted(const std::string& text) {
    return json::to_string(json::Value(text));
}

TEST(CopyKeys, TheCombinationsThatPutTheSelectionOnTheClipboard) {
    const std::pair<std::string, bool> rows[] = {
        {"Ctrl+C", true},      {"control + x", true},  {"Ctrl+Shift+C", true},
        {"Ctrl+Ctrl+c", true}, {"Ctrl+V", false},      {"Ctrl+Shift+X", false},
        {"Ctrl+Alt+C", false}, {"Win+C", false},       {"Shift+C", false},
        {"C", false},          {"Ctrl+Insert", false}, {"Ctrl+copy", false},
        {"Ctrl+C+", false},    {"Ctrl+F3", false},
    };
    for (const auto& [combo, copies] : rows) {
        auto chord = actions::read_key_chord(combo);
        ASSERT_TRUE(chord) << combo;
        EXPECT_EQ(platform::x11::takes_clipboard(*chord), copies) << combo;
    }
}

// Once the server has dropped the owner of a client that ended (it notices a while after the
// process is gone); false after a generous bound.
bool clipboard_owner_gone() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    xcb_atom_t clipboard = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atom);
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        gone = r && r->owner == XCB_WINDOW_NONE;
        std::free(r);
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    xcb_disconnect(c);
    return gone;
}

constexpr const char* kCopyThenUrl = R"([{"kind":"clipboard_copy"},
    {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])";

TEST_F(ClipboardTest, TheUrlGetsWhatTheCopyPutOnTheClipboard) {
    struct Row {
        std::string name;
        std::vector<std::string> options;
        bool stale_elsewhere;  // the old text held by another window than the copying one
        std::string actions = kCopyThenUrl;
        std::string held = "";  // keys still down from the hot key (xdotool keydown)
    };
    const std::vector<Row> rows = {
        {"takes it at once", {}, false},
        {"takes it 300 ms after the key", {"--own-after", "300"}, false},
        {"takes it late and answers late", {"--own-after", "250", "--answer-after", "600"}, false},
        {"takes it at once and answers late", {"--answer-after", "500"}, false},
        {"a new owner window, late", {"--own-after", "300"}, true},
        {"Ctrl+C as send_keys",
         {"--own-after", "300"},
         false,
         R"([{"kind":"send_keys","combo":"ctrl + c"},
             {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])"},
        {"typed, waited for, then copied",
         {"--own-after", "300"},
         false,
         R"([{"kind":"type_text","text":"x"},{"kind":"wait","ms":500},{"kind":"clipboard_copy"},
             {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])"},
        {"the hot key's Ctrl+Alt still held",
         {"--own-after", "300"},
         false,
         kCopyThenUrl,
         "ctrl+alt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> options = row.options;
        options.insert(options.end(), {"--copy", "fresh text"});
        std::unique_ptr<OwnerApp> elsewhere;
        if (row.stale_elsewhere)
            elsewhere = std::make_unique<OwnerApp>(
                CLIPBOARD_OWNER, std::vector<std::string>{"--stale", "stale", "--no-focus"});
        else
            options.insert(options.end(), {"--stale", "stale"});
        OwnerApp app(CLIPBOARD_OWNER, options);
        if (!row.held.empty()) {
            ASSERT_EQ(run_command({"xdotool", "keydown", row.held}), 0);
        }
        shell::Answer a = run(row.actions);
        if (!row.held.empty()) {
            ASSERT_EQ(run_command({"xdotool", "keyup", row.held}), 0);
        }
        ASSERT_TRUE(a.ok) << a.text;
        EXPECT_EQ(opened(), "https://x.test/?q=fresh%20text\n");
        EXPECT_EQ(app.count("copy"), 1);
    }
}

TEST_F(ClipboardTest, ACopyThatChangesNothingLeavesTheOldText) {
    OwnerApp app(CLIPBOARD_OWNER, {"--stale", "stale"});  // Ctrl+C does nothing here
    shell::Answer a = run(kCopyThenUrl);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(opened(), "https://x.test/?q=stale\n");
}

TEST_F(ClipboardTest, AnOwnerThatNeverAnswersFailsTheActionInsteadOfHoldingIt) {
    {
        OwnerApp app(CLIPBOARD_OWNER, {"--copy", "fresh", "--answer-after", "never"});
        shell::Answer a = run(kCopyThenUrl);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text,
                  quoted("clipboard read failed: the clipboard owner did not answer in 2 s"));
        EXPECT_EQ(app.count("request"), 1);
        EXPECT_EQ(opened(), "");
    }
    // The owner is gone with its window: the clipboard is empty, and reading it works again.
    ASSERT_TRUE(clipboard_owner_gone());
    shell::Answer a = run(R"([{"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(opened(), "https://x.test/?q=\n");
}

}  // namespace
}  // namespace tandrel::testing
