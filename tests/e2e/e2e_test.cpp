// The real `tandrel` binary under Xvfb, driven through test pages served on the UI source
// (127.0.0.1:1420) and on a foreign port (1421); the pages post their findings back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

#include "context/permission_grants.h"
#include "harness.h"
#include "shell/catalogue.h"

namespace tandrel::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test-env.sh)";
        std::string tmpl = (fs::temp_directory_path() / "tandrel-e2e.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        host_ = std::make_unique<Host>(tmpl);
        local_ = std::make_unique<PageServer>(1420, E2E_PAGES, reports_);
        foreign_ = std::make_unique<PageServer>(1421, E2E_PAGES, reports_);
        ASSERT_TRUE(local_->running()) << "port 1420 is taken";
        ASSERT_TRUE(foreign_->running()) << "port 1421 is taken";
    }

    void TearDown() override {
        if (host_) {
            host_->stop();
            if (HasFailure()) std::cerr << "host stderr:\n" << host_->stderr_text() << "\n";
            if (!std::getenv("E2E_KEEP")) fs::remove_all(host_->root());
        }
    }

    // Starts the host on root_page and waits for the page's first report.
    void start(const std::string& root_page, const std::string& first_report = "ready") {
        local_->set_root(root_page);
        host_->start();
        auto got = reports_.wait(first_report);
        ASSERT_TRUE(got) << "no '" << first_report << "' report from " << root_page;
    }

    json report(const std::string& name) {
        auto got = reports_.wait(name);
        if (!got) {
            ADD_FAILURE() << "no report " << name;
            return json();
        }
        return json::parse(*got);
    }

    json config_file() { return json::parse(read_file(host_->config_file())); }

    static void key(const std::string& keys) { ASSERT_TRUE(run({"xdotool", "key", keys})); }

    Reports reports_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<PageServer> local_;
    std::unique_ptr<PageServer> foreign_;
};

TEST_F(HostTest, ConfigurationCommandsRoundTripAndRejectBadArguments) {
    start("config.html", "config");
    json r = report("config");
    std::string path = host_->config_file().string();
    EXPECT_EQ(r["path"], json({{"ok", true}, {"value", path}}));
    ASSERT_TRUE(r["first"]["ok"]);
    EXPECT_EQ(r["first"]["value"]["pauseHotkey"], "Ctrl+Alt+P");
    EXPECT_EQ(r["save"], json({{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(r["second"]["value"]["pauseHotkey"], "Ctrl+Alt+O");
    EXPECT_EQ(r["second"]["value"]["onboardingComplete"], true);
    EXPECT_EQ(config_file()["pauseHotkey"], "Ctrl+Alt+O");

    EXPECT_EQ(r["missing"],
              json({{"ok", false},
                    {"value",
                     "invalid args `newConfig` for command `save_config`: command save_config "
                     "missing required key newConfig"}}));
    EXPECT_FALSE(r["wrongType"]["ok"]);
    EXPECT_TRUE(r["wrongType"]["value"].get<std::string>().starts_with(
        "invalid args `newConfig` for command `save_config`: "));
    EXPECT_EQ(r["otherCase"], json({{"ok", false}, {"value", "Command Load_config not found"}}));
    EXPECT_EQ(r["bytes"]["value"],
              "invalid args `newConfig` for command `save_config`: command save_config expected "
              "a value for key newConfig but the IPC call used a bytes payload");
    EXPECT_EQ(r["accessibility"], json({{"ok", true}, {"value", true}}));
    EXPECT_EQ(r["emptySequence"], json({{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(r["chatWithoutConfig"],
              json({{"ok", false},
                    {"value",
                     "invalid args `config` for command `ai_chat`: command ai_chat missing "
                     "required key config"}}));
}

TEST_F(HostTest, LeavesNothingOutsideItsOwnFoldersButTheConfiguration) {
    start("config.html", "config");
    host_->stop();
    std::vector<std::string> stray;
    for (const char* base : {"home", "config", "data", "cache"}) {
        for (const auto& entry : fs::directory_iterator(host_->root() / base)) {
            std::string name = fs::relative(entry.path(), host_->root()).string();
            if (name != "config/Tandrel" && name != "data/dev.tandrel.app" &&
                name != "cache/dev.tandrel.app") {
                stray.push_back(name);
            }
        }
    }
    EXPECT_TRUE(stray.empty()) << ::testing::PrintToString(stray);
    std::vector<std::string> config;
    for (const auto& entry : fs::directory_iterator(host_->root() / "config" / "Tandrel")) {
        config.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(config, std::vector<std::string>{"shortcuts.json"});
}

TEST_F(HostTest, PauseHotKeyTellsThePageAndSavesEvenWithNumLockOn) {
    start("events.html");
    key("ctrl+alt+p");
    json first = report("event-1");
    EXPECT_EQ(first["event"], "tandrel://config-updated");
    EXPECT_EQ(first["payload"]["paused"], true);
    EXPECT_TRUE(eventually([&] { return config_file().value("paused", false); }));

    // With NumLock on the key arrives with an extra modifier bit; it must still fire.
    key("Num_Lock");
    key("ctrl+alt+p");
    json second = report("event-2");
    key("Num_Lock");
    EXPECT_EQ(second["payload"]["paused"], false);
    EXPECT_TRUE(eventually([&] { return !config_file().value("paused", true); }));
}

TEST_F(HostTest, ShortcutHotKeyRunsItsActionsThroughPowershell) {
    write_file(host_->bin_dir() / "powershell",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/../powershell.log\"\n");
    fs::permissions(host_->bin_dir() / "powershell", fs::perms::owner_all);
    json shortcut = {{"id", "s1"},
                     {"name", "notes"},
                     {"trigger", {{"kind", "hotkey"}, {"combo", "Ctrl+Alt+K"}}},
                     {"actions", {{{"kind", "activate_app"}, {"name", "Notes"}}}},
                     {"paused", false},
                     {"createdAt", 1},
                     {"updatedAt", 1}};
    write_file(host_->config_file(), json({{"shortcuts", {shortcut}}}).dump(2));
    start("blank.html");
    key("ctrl+alt+k");
    fs::path log = host_->root() / "powershell.log";
    ASSERT_TRUE(eventually([&] { return read_file(log).find("Notes") != std::string::npos; }))
        << read_file(log);
    EXPECT_NE(read_file(log).find("-NoProfile"), std::string::npos);
}

TEST_F(HostTest, ForeignPagesAndFramesAreRefused) {
    start("acl.html", "acl");
    json frame = report("frame");
    EXPECT_EQ(frame["hasBridge"], "undefined");
    ASSERT_TRUE(frame["hasPort"]);
    EXPECT_EQ(frame["app"],
              json({{"ok", false}, {"payload", "Command load_config not allowed by ACL"}}));
    EXPECT_EQ(
        frame["builtin"],
        json({{"ok", false}, {"payload", "Command shell:window|inner_size not allowed by ACL"}}));
    EXPECT_EQ(frame["guessed"],
              json({{"ok", false}, {"payload", "Command get_config_path not allowed by ACL"}}));

    json remote = report("remote");
    EXPECT_EQ(remote["app"],
              json({{"ok", false}, {"value", "Command load_config not allowed by ACL"}}));
    EXPECT_EQ(remote["builtin"],
              json({{"ok", false}, {"value", "Command shell:app|name not allowed by ACL"}}));
    EXPECT_EQ(remote["listen"],
              json({{"ok", false}, {"value", "Command shell:event|listen not allowed by ACL"}}));
}

TEST_F(HostTest, PageHotKeysShareTheHostsTableAndReachThePage) {
    start("hotkeys.html", "ready");
    json r = report("ready");
    EXPECT_EQ(r["register"], json({{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(r["isRegistered"], json({{"ok", true}, {"value", true}}));
    EXPECT_EQ(r["hostsKey"]["ok"], false) << "the pause hot key is the host's";
    EXPECT_EQ(r["badText"],
              json({{"ok", false}, {"value", "unknown part 'nope' in hot key 'Ctrl+Nope'"}}));
    EXPECT_EQ(r["pauseBefore"], json({{"ok", true}, {"value", true}}));

    key("ctrl+shift+y");
    json press = report("press-pressed");
    EXPECT_EQ(press, json({{"shortcut", "Ctrl+Shift+Y"}, {"state", "Pressed"}}));
    // The page's unregister-all drops the host's pause hot key too.
    json after = report("after");
    EXPECT_EQ(after["unregisterAll"]["ok"], true);
    EXPECT_EQ(after["pause"]["value"], false);
    EXPECT_EQ(after["own"]["value"], false);
}

// Every operation of the shell's catalogue from the local page: what the grants name passes
// the check (whatever the operation then answers), everything else is refused.
TEST_F(HostTest, EveryCatalogueNameIsCheckedAgainstTheGrants) {
    json names = json::array();
    std::set<std::string> granted;
    auto grants = context::resolve_permission_grants();
    for (const auto& entry : shell::command_catalogue()) {
        std::string name = shell::command_name(entry);
        // Side effects outside the page: another window, or the window maximised.
        if (name == "shell:webview|toggle_devtools" ||
            name == "shell:window|internal_toggle_maximize") {
            continue;
        }
        names.push_back(name);
        if (grants.allowed.count(name)) granted.insert(name);
    }
    local_->add_generated("names.js", "const COMMAND_NAMES = " + names.dump() + ";");
    start("catalogue.html", "catalogue");
    json r = report("catalogue");
    ASSERT_EQ(r.size(), names.size());
    EXPECT_EQ(granted.size(), 97u);
    for (const auto& name : names) {
        std::string n = name.get<std::string>();
        const json& answer = r[n];
        std::string refusal = "Command " + n + " not allowed by ACL";
        if (granted.count(n)) {
            EXPECT_NE(answer["value"], refusal) << n;
        } else {
            EXPECT_EQ(answer, json({{"ok", false}, {"value", refusal}})) << n;
        }
    }
}

// The opener's click handler and reveal, through a stand-in xdg-open that logs its arguments.
TEST_F(HostTest, LinkClicksAndRevealGoToTheSystemOpenerAsOneArgument) {
    write_file(
        host_->bin_dir() / "xdg-open",
        "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$(dirname \"$0\")/../opened.log\"\n");
    fs::permissions(host_->bin_dir() / "xdg-open", fs::perms::owner_all);
    fs::path item = host_->root() / "home" / "notes.txt";
    write_file(item, "x");
    local_->add_generated("reveal.js", "const REVEAL_PATH = " + json(item.string()).dump() + ";");
    start("opener.html", "opener");
    json r = report("opener");
    EXPECT_EQ(r["handled"], true);  // the page's own handler came first
    EXPECT_EQ(r["ftp"], false);
    EXPECT_EQ(r["altBlank"], false);
    EXPECT_EQ(r["blank"], true);
    EXPECT_EQ(r["mail"], true);
    EXPECT_EQ(r["reveal"], json({{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(r["revealRelative"]["ok"], false);

    fs::path log = host_->root() / "opened.log";
    std::vector<std::string> expected = {"1|https://example.com/a?b=1&c=$(id)",
                                         "1|mailto:someone@example.com",
                                         "1|" + item.parent_path().string()};
    auto lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        std::sort(out.begin(), out.end());
        return out;
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(eventually([&] { return lines().size() >= expected.size(); }));
    std::this_thread::sleep_for(500ms);  // nothing else may follow
    EXPECT_EQ(lines(), expected);
}

TEST_F(HostTest, WindowQueriesAnswerAndWindowChangesAreRefused) {
    start("acl.html", "acl");
    json r = report("acl");
    EXPECT_EQ(r["innerSize"], json({{"ok", true}, {"value", {{"width", 1100}, {"height", 740}}}}));
    EXPECT_EQ(r["isMaximized"], json({{"ok", true}, {"value", false}}));
    EXPECT_TRUE(r["primaryMonitor"]["ok"]);
    EXPECT_EQ(r["title"], json({{"ok", true}, {"value", "Tandrel"}}));
    EXPECT_EQ(r["appName"], json({{"ok", true}, {"value", "Tandrel"}}));
    for (const char* refused : {"setSize", "close", "setTitle", "createWindow"}) {
        EXPECT_FALSE(r[refused]["ok"]) << refused;
        EXPECT_TRUE(r[refused]["value"].get<std::string>().ends_with(" not allowed by ACL"))
            << refused << ": " << r[refused];
    }
    EXPECT_EQ(r["registerAll"]["value"], "Command shell:global_hotkey|register_all not found");
    EXPECT_EQ(r["unknownApp"]["value"], "Command no_such_command not found");
    EXPECT_EQ(r["openFile"]["value"], "Not allowed to open url file:///etc/passwd");
    EXPECT_EQ(r["openWith"]["value"], "Not allowed to open url https://example.com/ with firefox");
    EXPECT_TRUE(r["loadConfig"]["ok"]);
    EXPECT_EQ(r["popupOpened"], false) << "there is one window";
    EXPECT_NE(find_window("Tandrel"), 0u) << "the window is gone";
}

TEST_F(HostTest, WindowHasItsSizeKeepsItsMinimumAndIsPhotographed) {
    start("blank.html");
    unsigned long id = 0;
    ASSERT_TRUE(eventually([&] { return (id = find_window("Tandrel")) != 0; }));
    auto size = window_size(id);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1100);
    EXPECT_EQ(size->height, 740);

    fs::path shot = fs::path(E2E_OUTPUT) / "tandrel-window.png";
    fs::remove(shot);
    ASSERT_TRUE(run({"/usr/bin/import", "-window", "root", shot.string()}));
    EXPECT_GT(fs::file_size(shot), 1000u);

    ASSERT_TRUE(run({"xdotool", "windowsize", std::to_string(id), "500", "300"}));
    EXPECT_TRUE(eventually([&] {
        auto s = window_size(id);
        return s && s->width >= 880 && s->height >= 600;
    })) << "shrunk to "
        << window_size(id)->width << "x" << window_size(id)->height;
}

}  // namespace
}  // namespace tandrel::e2e
