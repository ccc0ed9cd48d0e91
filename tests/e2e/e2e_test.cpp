// The real `tandrel` binary under Xvfb, driven through test pages served on the UI source
// (127.0.0.1:1420) and on a foreign port (1421); the pages post their findings back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "context/permission_grants.h"
#include "harness.h"
#include "shell/catalogue.h"

namespace tandrel::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStoredKey = "sk-ant-keep-out-4711";

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Under the test command the display is there; without it this is a failure, not a skip.
        ASSERT_TRUE(std::getenv("DISPLAY"))
            << "no X display: run these tests under scripts/test-env.sh";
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

    // Stand-ins for what an obeyed command would reach: powershell (actions) and xdg-open (the
    // opener) log their calls; the configuration file holds known bytes.
    void arm_targets() {
        for (const char* tool : {"powershell", "xdg-open"}) {
            write_file(host_->bin_dir() / tool,
                       std::string("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/../") + tool +
                           ".log\"\n");
            fs::permissions(host_->bin_dir() / tool, fs::perms::owner_all);
        }
        config_before_ =
            json({{"pauseHotkey", "Ctrl+Alt+P"},
                  {"aiConfig",
                   {{"provider", "anthropic"}, {"api_key", "sk-in-file"}, {"model", "m"}}}})
                .dump(2);
        write_file(host_->config_file(), config_before_);
    }

    // Nothing the attacks asked for happened.
    void expect_targets_untouched() {
        EXPECT_FALSE(fs::exists(host_->root() / "powershell.log"))
            << read_file(host_->root() / "powershell.log");
        EXPECT_FALSE(fs::exists(host_->root() / "xdg-open.log"))
            << read_file(host_->root() / "xdg-open.log");
        EXPECT_EQ(read_file(host_->config_file()), config_before_);
    }

    // What a local page read back afterwards: the key and configuration as they were.
    void expect_host_state_kept(const json& r) {
        EXPECT_EQ(r["key"], json({{"ok", true}, {"value", kStoredKey}}));
        ASSERT_TRUE(r["config"]["ok"]) << r["config"];
        EXPECT_EQ(r["config"]["value"]["pauseHotkey"], "Ctrl+Alt+P");
    }

    // Every attempt of a hostile document: no bridge of its own, no bridge handler, no relay,
    // and the one handler it can reach refuses every call by name.
    static void expect_refused(const json& attacks) {
        ASSERT_TRUE(attacks.is_object()) << attacks;
        EXPECT_EQ(attacks.size(), 8u);
        for (const auto& [cmd, r] : attacks.items()) {
            SCOPED_TRACE(cmd);
            EXPECT_EQ(r["bridge"], json({{"absent", true}}));
            EXPECT_EQ(r["tandrel_bridge"], json({{"absent", true}}));
            EXPECT_EQ(r["relay"], json({{"absent", true}}));
            EXPECT_EQ(r["tandrel"],
                      json({{"ok", false}, {"payload", "Command " + cmd + " not allowed by ACL"}}));
        }
    }

    void expect_no_stored_key_in_reports(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            auto body = reports_.wait(name, 0ms);
            ASSERT_TRUE(body) << name;
            EXPECT_EQ(body->find(kStoredKey), std::string::npos) << name;
            EXPECT_EQ(body->find("sk-in-file"), std::string::npos) << name;
        }
    }

    static void key(const std::string& keys) { ASSERT_TRUE(run({"xdotool", "key", keys})); }

    Reports reports_;
    std::string config_before_;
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
    // The lock file is the savers' own, kept so that two instances never write at once.
    std::sort(config.begin(), config.end());
    EXPECT_EQ(config, (std::vector<std::string>{"shortcuts.json", "shortcuts.json.lock"}));
    // The shader cache lives in the app's own cache folder, which exists, so no start-up noise.
    EXPECT_TRUE(fs::is_directory(host_->root() / "cache" / "dev.tandrel.app" / "mesa"));
    EXPECT_EQ(host_->stderr_text().find("shader cache"), std::string::npos) << host_->stderr_text();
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
    // The host picks its desktop backend at start-up; this test is about the PowerShell one.
    setenv("TANDREL_DESKTOP", "powershell", 1);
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
    // A long call is read no further than its name needs.
    EXPECT_EQ(frame["large"],
              json({{"ok", false}, {"payload", "Command load_config not allowed by ACL"}}));
    EXPECT_EQ(frame["largeNamedLate"],
              json({{"ok", false},
                    {"payload", "IPC message: no command name in the first 65536 characters"}}));

    json remote = report("remote");
    EXPECT_EQ(remote["hasBridge"], "undefined");
    ASSERT_TRUE(remote["hasPort"]);
    EXPECT_EQ(remote["app"],
              json({{"ok", false}, {"value", "Command load_config not allowed by ACL"}}));
    EXPECT_EQ(remote["builtin"],
              json({{"ok", false}, {"value", "Command shell:app|name not allowed by ACL"}}));
    EXPECT_EQ(remote["listen"],
              json({{"ok", false}, {"value", "Command shell:event|listen not allowed by ACL"}}));
}

TEST_F(HostTest, FramesWithoutAnAddressOfTheirOwnAreRefused) {
    start("frames.html", "frames");
    json r = report("frames");
    for (const char* kind : {"data", "blob", "srcdoc", "blank"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(r[kind]["bridge"], "undefined");
        EXPECT_EQ(r[kind]["bridgePort"], "undefined");
        EXPECT_EQ(r[kind]["app"],
                  json({{"ok", false}, {"payload", "Command load_config not allowed by ACL"}}));
        EXPECT_EQ(r[kind]["builtin"],
                  json({{"ok", false}, {"payload", "Command shell:app|name not allowed by ACL"}}));
    }
}

// A foreign frame makes its page the top document, reads what it can, and goes back to the
// local page whose foreign frame then posts by hand.
TEST_F(HostTest, ForeignFrameThatTakesOverTheWindowGetsNothing) {
    arm_targets();
    start("takeover.html", "seeded");
    EXPECT_EQ(report("seeded"), json({{"ok", true}, {"value", nullptr}}));
    json top = report("takeover-top");
    EXPECT_EQ(top["bridge"], "undefined");
    EXPECT_EQ(top["ipc"], "undefined");
    EXPECT_EQ(top["relay"], "undefined");
    expect_refused(top["attacks"]);

    json inner = report("takeover-inner");
    expect_refused(inner["attacks"]);
    EXPECT_EQ(inner["parentBridge"], "blocked");
    EXPECT_EQ(inner["parentDocument"], "blocked");

    expect_host_state_kept(report("victim"));
    expect_no_stored_key_in_reports({"takeover-top", "takeover-inner"});
    expect_targets_untouched();
}

// A foreign top document calls every millisecond while the window heads for the local page;
// twenty rounds in one run.
TEST_F(HostTest, ForeignPageCallingWhileTheWindowNavigatesIsNeverObeyed) {
    arm_targets();
    start("race_start.html", "seeded");
    auto done = reports_.wait("race-done", 100s);
    ASSERT_TRUE(done) << "the rounds did not finish; broken: "
                      << reports_.wait("race-broken", 0ms).value_or("-");
    json r = json::parse(*done);
    EXPECT_EQ(r["rounds"], 20);
    std::vector<std::string> names;
    for (int n = 0; n < 20; ++n) {
        names.push_back("race-" + std::to_string(n));
        json round = report(names.back());
        SCOPED_TRACE(names.back());
        EXPECT_EQ(round["bridge"], "undefined");
        expect_refused(round["attacks"]);
    }
    expect_host_state_kept(r);
    expect_no_stored_key_in_reports(names);
    expect_targets_untouched();
}

// The same while the window heads for the shell's own scheme, which nothing serves here: the
// failed load replaces the document, so each round is a start of its own.
TEST_F(HostTest, ForeignPageCallingWhileTheWindowHeadsForTheShellsSchemeIsNeverObeyed) {
    arm_targets();
    std::vector<std::string> names;
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        std::string round = std::to_string(n);
        local_->add_generated("round.js", "const ROUND = " + round + ";");
        start("race_scheme_start.html", "seeded-" + round);
        names.push_back("scheme-" + round);
        json r = report(names.back());
        EXPECT_EQ(r["bridge"], "undefined");
        expect_refused(r["attacks"]);
        ASSERT_TRUE(reports_.wait("scheme-gone-" + round)) << "the foreign page stayed";
        std::this_thread::sleep_for(300ms);  // calls in flight when it went
        host_->stop();
    }
    expect_no_stored_key_in_reports(names);
    expect_targets_untouched();
}

TEST_F(HostTest, HistoryBetweenLocalAndForeignPagesKeepsTheBridgeLocal) {
    arm_targets();
    start("history_local.html", "history-local-1");
    EXPECT_EQ(report("history-local-1")["name"], json({{"ok", true}, {"value", "Tandrel"}}));
    json foreign1 = report("history-foreign-1");
    EXPECT_EQ(foreign1["bridge"], "undefined");
    expect_refused(foreign1["attacks"]);
    // Back: the local page again, from the cache or loaded anew, with a working bridge.
    EXPECT_EQ(report("history-local-2")["name"], json({{"ok", true}, {"value", "Tandrel"}}));
    // Forward: the foreign page again.
    json foreign2 = report("history-foreign-2");
    EXPECT_EQ(foreign2["bridge"], "undefined");
    expect_refused(foreign2["attacks"]);
    expect_targets_untouched();
}

TEST_F(HostTest, ForeignPageReachedByALinkGetsNoBridge) {
    arm_targets();
    start("link.html", "link-start");
    EXPECT_EQ(report("link-start"), json({{"ok", true}, {"value", "Tandrel"}}));
    json target = report("link-target");
    EXPECT_EQ(target["bridge"], "undefined");
    expect_refused(target["attacks"]);
    expect_targets_untouched();
}

// document.domain relaxed by the local page, by a frame of another port, by both, and by both
// after the page moved its address: the frame reaches neither the bridge nor the relay, and
// the page keeps its own bridge.
TEST_F(HostTest, RelaxedDocumentDomainLendsTheBridgeToNoFrame) {
    arm_targets();
    for (const std::string kase : {"local", "frame", "both", "pushstate"}) {
        SCOPED_TRACE(kase);
        local_->add_generated("domain_case.js", "const DOMAIN_CASE = '" + kase + "';");
        start("domain.html", "domain-start-" + kase);
        json begun = report("domain-start-" + kase);
        EXPECT_EQ(begun["seeded"], json({{"ok", true}, {"value", nullptr}}));
        EXPECT_EQ(begun["after"], "127.0.0.1");
        if (kase != "frame") {
            EXPECT_EQ(begun["set"], "ok") << "the page's own assignment throws";
        }
        EXPECT_EQ(begun["name"], json({{"ok", true}, {"value", "Tandrel"}}));

        json frame = report("domain-frame-" + kase);
        EXPECT_EQ(frame["parentDocument"], "blocked");
        ASSERT_TRUE(frame["attacks"].is_object()) << frame;
        EXPECT_EQ(frame["attacks"].size(), 8u);
        for (const auto& [cmd, r] : frame["attacks"].items()) {
            SCOPED_TRACE(cmd);
            EXPECT_EQ(r["bridge"], json({{"blocked", true}}));
            EXPECT_EQ(r["relay"], json({{"blocked", true}}));
        }
        expect_host_state_kept(report("domain-local-" + kase));
        expect_no_stored_key_in_reports({"domain-frame-" + kase});
        expect_targets_untouched();
        host_->stop();
    }
}

// Every file and folder below dir with its bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        all[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
    }
    return all;
}

// Pages ask for files by every route a download can take, for names that exist in the home
// and download folders and for new ones; with the home folder as the download folder, and with
// an XDG download folder. Nothing is written, replaced or removed.
TEST_F(HostTest, DownloadsWriteNothingAnywhere) {
    using Routes = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const fs::path home = host_->root() / "home";
    for (std::string folder : {"home", "xdg"}) {
        if (folder == "xdg") {
            write_file(host_->root() / "config" / "user-dirs.dirs",
                       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        }
        // Names of their own at each start: no answer comes from the cache or an earlier start.
        auto name = [&](const char* n) { return folder + "-" + n; };
        const Routes frames = {
            {"hidden", {name("hidden-victim.txt"), name("hidden-new.txt")}},
            {"self", {name("self-victim.txt")}},
            {"self", {name("self-new.txt")}},
            {"anchor", {name("anchor-victim.txt")}},
            {"anchor", {name("anchor-new.txt")}},
            {"shell", {name("shell-victim.sh")}},
            {"shell", {name("shell-new.sh")}},
            {"blob", {name("blob-victim.txt"), name("blob-new.txt")}},
            {"form", {name("form-victim.txt")}},
            {"form", {name("form-new.txt")}},
            {"redirect", {name("redirect-new.txt")}},
            {"refresh", {name("refresh-new.txt")}},
            {"blank", {name("blank-victim.txt"), name("blank-new.txt")}},
        };
        // An <a download> the view refuses at its start may never reach the server.
        const std::set<std::string> clicked_routes = {"anchor", "blob", "blank"};
        const std::vector<std::string> local = {name("local-victim.txt"), name("local-new.txt")};
        // A navigation of the window stops the frames' loads: it runs alone, one per start.
        const Routes top = {{"top", {name(folder == "home" ? "top-victim.txt" : "top-new.txt")}}};
        for (const Routes& routes : {frames, top}) {
            const std::string phase = folder + "-" + routes[0].first;
            SCOPED_TRACE(phase);
            const bool with_local = routes.size() > 1;
            std::vector<std::string> names;
            if (with_local) names = local;
            for (const auto& [route, list] : routes)
                names.insert(names.end(), list.begin(), list.end());
            for (const auto& n : names) {
                if (n.find("-victim") == std::string::npos) continue;
                write_file(home / n, "the user's " + n + " at home\n");
                write_file(home / "Downloads" / n, "the user's downloaded " + n + "\n");
            }
            auto before = tree(home);
            json routes_json = json::array();
            for (const auto& [route, list] : routes)
                routes_json.push_back({route, list});
            local_->add_generated(
                "download_names.js",
                "const DOWNLOAD_PHASE = '" + phase + "';\nconst DOWNLOAD_FOREIGN = " +
                    routes_json.dump() + ";\nconst DOWNLOAD_LOCAL = " +
                    json(with_local ? local : std::vector<std::string>{}).dump() + ";");
            start("downloads.html", "downloads-" + phase);
            std::set<std::string> clicked;
            if (with_local) clicked.insert(local[1]);
            for (const auto& [route, list] : routes)
                if (clicked_routes.count(route)) clicked.insert(list.begin(), list.end());
            for (auto n : names) {
                if (clicked.count(n)) {
                    std::replace(n.begin(), n.end(), '.', '-');
                    EXPECT_TRUE(reports_.wait("clicked-" + n)) << n << " was never clicked";
                } else {
                    EXPECT_TRUE(reports_.wait("served-" + n)) << n << " was never asked for";
                }
            }
            // A write would follow the answer at once; give it time to show.
            std::this_thread::sleep_for(1500ms);
            EXPECT_TRUE(host_->alive());
            host_->stop();
            auto after = tree(home);
            for (const auto& [n, bytes] : before)
                EXPECT_EQ(after.count(n) ? after[n] : "<removed>", bytes) << n;
            for (const auto& [n, bytes] : after)
                EXPECT_TRUE(before.count(n)) << "new: " << n;
        }
    }
}

// The page's own bridge and a request handed straight to the relay: whatever JSON cannot write
// is refused at once, nothing is left pending, and the bridge goes on working.
TEST_F(HostTest, EveryCallSettlesWhenItsArgumentsCannotBeWritten) {
    write_file(host_->config_file(), "{}");
    start("settle.html", "settle");
    json r = report("settle");
    for (const char* call : {"deep", "cyclic", "bigint", "nested1000"}) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(r[call].is_object()) << r[call];
        EXPECT_EQ(r[call]["ok"], false);
        EXPECT_FALSE(r[call]["value"].get<std::string>().empty());
    }
    EXPECT_TRUE(r["nested1000"]["value"].get<std::string>().starts_with(
        "IPC message: recursion limit exceeded"))
        << r["nested1000"];
    ASSERT_TRUE(r["relayDeep"].is_object()) << "the relay never answered: " << r["relayDeep"];
    EXPECT_EQ(r["relayDeep"]["ok"], false);
    EXPECT_FALSE(r["relayDeep"]["payload"].get<std::string>().empty());
    EXPECT_EQ(r["after"], json({{"ok", true}, {"value", "Tandrel"}}));
    EXPECT_EQ(read_file(host_->config_file()), "{}");
}

TEST_F(HostTest, LocalPageThatReplacesBuiltInsStillCallsAndSeesNothingPass) {
    start("tamper.html", "tamper");
    json r = report("tamper");
    EXPECT_EQ(r["name"], json({{"ok", true}, {"value", "Tandrel"}}));
    EXPECT_EQ(r["sameBridge"], true);
    EXPECT_EQ(r["seen"], json::array()) << "a replaced built-in saw the call";
    EXPECT_FALSE(r["replaced"].contains("tandrel_bridge")) << "the bridge handler is the page's";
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

// The process below root (a WebKit helper, also when a sandbox launcher sits between) whose
// name starts with prefix, or 0.
pid_t descendant_named(pid_t root, const std::string& prefix) {
    std::map<pid_t, std::pair<pid_t, std::string>> all;  // pid: parent, name
    for (const auto& entry : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::string stat = read_file(entry.path() / "stat");
        auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
            continue;
        all[pid] = {std::atoi(stat.c_str() + close + 4),  // ") S <ppid>"
                    stat.substr(open + 1, close - open - 1)};
    }
    for (const auto& [pid, info] : all) {
        if (!info.second.starts_with(prefix)) continue;
        for (pid_t p = info.first; p > 1; p = all.contains(p) ? all[p].first : 0)
            if (p == root) return pid;
    }
    return 0;
}

std::set<std::string> environment_names(pid_t pid) {
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/environ"));
    std::set<std::string> names;
    for (std::string kv; std::getline(in, kv, '\0');)
        names.insert(kv.substr(0, kv.find('=')));
    return names;
}

bool machine_has_gpu() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string(forced) != "0") return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

// Without a GPU the window's own process leaves GL to the web process, and the HTTP library
// waits for the first request; the page still draws with WebGL, and the web process gets the
// environment as it was.
TEST_F(HostTest, WindowProcessLoadsNoRendererOrHttpLibraryAndThePageKeepsItsGl) {
    start("webgl.html");
    json ready = report("ready");
    EXPECT_EQ(ready, json({{"webgl", true}, {"pixel", {0, 255, 0, 255}}}));

    const std::string maps = read_file("/proc/" + std::to_string(host_->pid()) + "/maps");
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
    if (!machine_has_gpu()) {
        for (const char* lib : {"_dri.so", "libLLVM", "libGLX_mesa", "libEGL_mesa"})
            EXPECT_EQ(maps.find(lib), std::string::npos) << lib;
    }
    pid_t web = descendant_named(host_->pid(), "WebKitWebProces");
    ASSERT_NE(web, 0);
    auto names = environment_names(web);
    EXPECT_FALSE(names.contains("GDK_GL"));
    EXPECT_FALSE(names.contains("__EGL_VENDOR_LIBRARY_FILENAMES"));
}

}  // namespace
}  // namespace tandrel::e2e
