// "%CLIPBOARD%" right after a copy, on the test display: applications that take the clipboard
// at once, late, from another window, or not at all, and one whose answer never comes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "actions/sendkeys.h"
#include "app/setup.h"
#include "json/parse.h"
#include "json/writer.h"
#include "platform/linux/x11_clipboard_watch.h"
#include "probe.h"
#include "shell/headless/headless_shell.h"

extern char** environ;

namespace tandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A running clipboard_owner (see clipboard_owner.cpp) in a folder of its own, stopped at the end.
class OwnerApp {
public:
    explicit OwnerApp(std::vector<std::string> options) : dir_(make_temp_dir()) {
        std::vector<std::string> argv = {CLIPBOARD_OWNER, dir_, "tandrel-clipboard-owner"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
        bool focus = std::find(options.begin(), options.end(), "--no-focus") == options.end();
        bool stale = std::find(options.begin(), options.end(), "--stale") != options.end();
        if (pid_ < 0 || !wait_event(focus ? "focus-in" : "shown") ||
            (stale && !wait_event("owned"))) {
            stop();
            throw std::runtime_error("the clipboard owner did not start");
        }
    }
    ~OwnerApp() {
        stop();
        remove_tree(dir_);
    }
    OwnerApp(const OwnerApp&) = delete;
    OwnerApp& operator=(const OwnerApp&) = delete;

    bool wait_event(const std::string& line, std::chrono::milliseconds limit = 10s) const {
        auto until = std::chrono::steady_clock::now() + limit;
        do {
            if (count(line) > 0) return true;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
    int count(const std::string& line) const {
        int n = 0;
        std::string all = read_text_file(dir_ + "/events");
        for (std::size_t at = 0; (at = all.find(line + "\n", at)) != std::string::npos; ++at)
            n += at == 0 || all[at - 1] == '\n';
        return n;
    }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string dir_;
    pid_t pid_ = -1;
};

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
        {"takes it 500 ms after the key", {"--own-after", "500"}, false},
        {"takes it late and answers late", {"--own-after", "300", "--answer-after", "700"}, false},
        {"takes it at once and answers late", {"--answer-after", "600"}, false},
        {"a new owner window, late", {"--own-after", "400"}, true},
        {"Ctrl+C as send_keys",
         {"--own-after", "400"},
         false,
         R"([{"kind":"send_keys","combo":"ctrl + c"},
             {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])"},
        {"typed, waited for, then copied",
         {"--own-after", "400"},
         false,
         R"([{"kind":"type_text","text":"x"},{"kind":"wait","ms":500},{"kind":"clipboard_copy"},
             {"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])"},
        {"the hot key's Ctrl+Alt still held",
         {"--own-after", "400"},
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
                std::vector<std::string>{"--stale", "stale", "--no-focus"});
        else
            options.insert(options.end(), {"--stale", "stale"});
        OwnerApp app(options);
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
    OwnerApp app({"--stale", "stale"});  // Ctrl+C does nothing here
    shell::Answer a = run(kCopyThenUrl);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(opened(), "https://x.test/?q=stale\n");
}

TEST_F(ClipboardTest, AnOwnerThatNeverAnswersFailsTheActionInsteadOfHoldingIt) {
    {
        OwnerApp app({"--copy", "fresh", "--answer-after", "never"});
        shell::Answer a = run(kCopyThenUrl);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text,
                  quoted("clipboard read failed: the clipboard owner did not answer in 2 s"));
        EXPECT_EQ(app.count("request"), 1);
        EXPECT_EQ(opened(), "");
    }
    // The owner is gone with its window: the clipboard is empty, and reading it works again.
    shell::Answer a = run(R"([{"kind":"run_url","url":"https://x.test/?q=%CLIPBOARD%"}])");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(opened(), "https://x.test/?q=\n");
}

}  // namespace
}  // namespace tandrel::testing
