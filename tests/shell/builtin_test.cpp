/*
 * Drives run_builtin, the shared handler for `shell:` commands, through RecordingHost, which logs
 * each host call the rules make and can be told to refuse URLs, reveals or hot keys. The Builtins
 * fixture builds a Request from a command name and JSON arguments, runs it, and captures the (ok,
 * payload) pair the reply callback receives. Error texts therefore arrive as quoted JSON strings.
 * The tests cover unsupported groups, label checks for window and webview calls, application
 * information, listeners and emit targets, the opener's scope, all-or-nothing hot-key
 * registration, and path operations including application folders built from the context's
 * identifier.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "json/parse.h"
#include "json/writer.h"
#include "platform/path_text.h"
#include "shell/app.h"
#include "shell/builtin_dispatch.h"
#include "shell/headless/event_recorder.h"
#include "shell/headless/fake_hotkeys.h"

namespace tandrel::shell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Built lazily on first use from the embedded assets, then shared by every host and test, so name,
// version and identifier checks compare against one description.
const context::AppContext& app_context() {
    static const context::AppContext ctx = context::build_app_context(context::EmbeddedAssets{});
    return ctx;
}

// A shell that records what the shared rules ask of it.
class RecordingHost : public BuiltinHost {
public:
    // Holds one line per host call, as a verb and its arguments. ElementsAre checks both which
    // calls happened and their order.
    std::vector<std::string> calls;
    // Answers known_directory. std::less<> lets find take the string_view directly.
    std::map<std::string, fs::path, std::less<>> folders;
    std::vector<std::string> taken;  // hot-key texts the service refuses
    // An empty text lets both calls succeed.
    std::string refuse_open;         // open_url and reveal_item fail with this text

    const context::AppContext& context() const override { return app_context(); }
    EventRegistry& events() override { return events_; }
    // Records the payload exactly as given, so the emit tests see the compact JSON the builtin
    // produced, or `null` when none was sent.
    void deliver(std::string_view event, const std::string& payload_json) override {
        calls.push_back("deliver " + std::string(event) + " " + payload_json);
    }
    // Answers null for every operation. The tests check which operations reach it, not what they
    // return.
    BuiltinResult window_command(std::string_view op, const Request&) override {
        calls.push_back("window " + std::string(op));
        return json::Value();
    }
    BuiltinResult webview_command(std::string_view op, const Request&) override {
        calls.push_back("webview " + std::string(op));
        return json::Value();
    }
    // Returns nullopt for names missing from folders. The last path test shows resolve_directory
    // turning that into an unknown-path error.
    std::optional<fs::path> known_directory(std::string_view name) override {
        auto it = folders.find(name);
        if (it == folders.end()) return std::nullopt;
        return it->second;
    }
    fs::path path_of(const std::string& text) const override {
        return *platform::path_from_text(text);
    }
    Status open_url(std::string_view url) override {
        calls.push_back("open " + std::string(url));
        if (!refuse_open.empty()) return err(refuse_open);
        return {};
    }
    Status reveal_item(std::string_view path) override {
        calls.push_back("reveal " + std::string(path));
        if (!refuse_open.empty()) return err(refuse_open);
        return {};
    }
    // Refuses any text listed in taken before recording, so a refused key leaves no register line.
    // The text compared is the one the page sent, for example `Alt+F5`.
    Status register_page_hotkey(const KeyCombo&, std::string text, std::uint64_t handler) override {
        for (const auto& t : taken) {
            if (t == text) return err("hot key " + text + " is already registered");
        }
        calls.push_back("register " + text + " " + std::to_string(handler));
        return {};
    }
    // Logs the combo's own to_string rather than the page text, so a given-back `Ctrl+Shift+U`
    // shows as `Control+Shift+KeyU`.
    void unregister_page_hotkey(const KeyCombo& combo) override {
        calls.push_back("unregister " + combo.to_string());
    }
    Status unregister_all_hotkeys() override {
        calls.push_back("unregister all");
        return {};
    }
    // Always true, so is_registered answers true without any register call.
    bool hotkey_registered(const KeyCombo&) override { return true; }

private:
    // The registry that listen and unlisten act on. It is separate from the fixture's
    // EventRecorder, which is handed to App.
    EventRegistry events_;
};

class Builtins : public ::testing::Test {
protected:
    // The answer of one call, as the page would get it: (ok, compact JSON).
    std::pair<bool, std::string> call(const std::string& name, std::string_view args = "{}") {
        // Stays (false, "no answer") if no reply arrives, so a missing reply reads as a failure
        // rather than a stale value.
        std::pair<bool, std::string> answer{false, "no answer"};
        // The callback writes into the local by reference, and call reads it right after
        // run_builtin, so only a reply made during run_builtin is seen.
        auto reply = std::make_shared<Reply>([&answer](bool ok, std::string payload) {
            answer = {ok, std::move(payload)};
        });
        // The arguments are parsed and dereferenced unchecked, so args must be valid JSON; an
        // empty object is the default.
        Request req(name, *json::parse(args), reply, app_);
        run_builtin(host_, req);
        return answer;
    }
    // For calls that must fail. It returns the payload still quoted, with inner quotes escaped.
    std::string error(const std::string& name, std::string_view args = "{}") {
        auto [ok, payload] = call(name, args);
        EXPECT_FALSE(ok) << payload;
        return payload;
    }

    RecordingHost host_;
    EventRecorder events_;
    FakeHotkeyService hotkeys_;
    // App takes events_ and hotkeys_, so it is declared after them: members are constructed in
    // declaration order.
    App app_{events_, hotkeys_};
};

using Answer = std::pair<bool, std::string>;

// Groups with nothing behind them answer with a reason. An unknown group and an unknown command in
// a known group share the not-found text. None of these reach the host.
TEST_F(Builtins, GroupsWithoutAnythingToServeSayWhy) {
    EXPECT_EQ(error("shell:image|new"), "\"image commands are not supported on this platform\"");
    EXPECT_EQ(error("shell:menu|new"), "\"menu commands are not supported on this platform\"");
    EXPECT_EQ(error("shell:tray|new"), "\"tray commands are not supported on this platform\"");
    // The page holds no resources, so every number is unknown; the argument is still required.
    EXPECT_EQ(error("shell:resources|close", R"({"rid":3})"),
              "\"resource id 3 is not held by this page\"");
    // Even where every rid would be refused, a missing `rid` is still reported as an argument
    // error.
    EXPECT_EQ(error("shell:resources|close"),
              "\"invalid args `rid` for command `shell:resources|close`: command "
              "shell:resources|close missing required key rid\"");
    EXPECT_EQ(error("shell:nothing|x"), "\"Command shell:nothing|x not found\"");
    EXPECT_EQ(error("shell:app|set_theme"), "\"Command shell:app|set_theme not found\"");
    EXPECT_THAT(host_.calls, IsEmpty());
}

// Window and webview commands reach the host only when `label` is absent, null or exactly `main`.
// Any other label, including a case variant or a non-string, fails with the label shown in
// type-error style. host_.calls then holds only the three accepted calls.
TEST_F(Builtins, WindowAndWebviewCallsReachOnlyTheMainWindow) {
    EXPECT_EQ(call("shell:window|inner_size"), Answer(true, "null"));
    EXPECT_EQ(call("shell:window|title", R"({"label":"main"})"), Answer(true, "null"));
    EXPECT_EQ(call("shell:webview|size", R"({"label":null})"), Answer(true, "null"));
    EXPECT_EQ(error("shell:window|inner_size", R"({"label":"second"})"),
              "\"label not found: string \\\"second\\\"\"");
    EXPECT_EQ(error("shell:webview|position", R"({"label":"Main"})"),
              "\"label not found: string \\\"Main\\\"\"");
    EXPECT_EQ(error("shell:window|title", R"({"label":1})"), "\"label not found: integer `1`\"");
    EXPECT_THAT(host_.calls, ElementsAre("window inner_size", "window title", "webview size"));
}

// list and the mobile-only commands are answered without the host. An unknown label fails even for
// list.
TEST_F(Builtins, OneWindowOneWebviewAndNoMobileScenes) {
    EXPECT_EQ(call("shell:window|list"), Answer(true, "[\"main\"]"));
    EXPECT_EQ(call("shell:webview|list"),
              Answer(true, "[{\"label\":\"main\",\"windowLabel\":\"main\"}]"));
    EXPECT_EQ(error("shell:window|activity_name", R"({"label":"main"})"),
              "\"window activity_name is not supported on this platform\"");
    EXPECT_EQ(error("shell:window|scene_identifier"),
              "\"window scene_identifier is not supported on this platform\"");
    EXPECT_EQ(error("shell:window|list", R"({"label":"second"})"),
              "\"label not found: string \\\"second\\\"\"");
    EXPECT_THAT(host_.calls, IsEmpty());
}

// Name, version and the multiple-windows flag are fixed answers. The identifier is compared
// against the context itself.
TEST_F(Builtins, ApplicationInformationComesFromTheContext) {
    EXPECT_EQ(call("shell:app|name"), Answer(true, "\"Tandrel\""));
    EXPECT_EQ(call("shell:app|version"), Answer(true, "\"0.4.1\""));
    EXPECT_EQ(call("shell:app|supports_multiple_windows"), Answer(true, "false"));
    EXPECT_EQ(call("shell:app|identifier"),
              Answer(true, json::to_string(json::Value(app_context().description.identifier))));
}

// The ids run 1 then 2 across listen and register_listener. The application event `ready` is
// stored as `app:ready`.
TEST_F(Builtins, ListenersHearTheirEventUntilRemoved) {
    EXPECT_EQ(call("shell:event|listen", R"({"event":"tandrel://config-updated","handler":7})"),
              Answer(true, "1"));
    // Application events live beside the page's own under a prefix.
    EXPECT_EQ(call("shell:app|register_listener", R"({"event":"ready","handler":8})"),
              Answer(true, "2"));
    ASSERT_EQ(host_.events().listeners("app:ready").size(), 1u);
    EXPECT_EQ(host_.events().listeners("app:ready")[0].handler, 8u);
    EXPECT_EQ(call("shell:app|remove_listener", R"({"event":"ready","id":2})"),
              Answer(true, "null"));
    EXPECT_THAT(host_.events().listeners("app:ready"), IsEmpty());
    // An id of another event leaves the listener alone.
    EXPECT_EQ(call("shell:event|unlisten", R"({"event":"other","eventId":1})"),
              Answer(true, "null"));
    EXPECT_EQ(host_.events().listeners("tandrel://config-updated").size(), 1u);
    // Only a matching event together with a matching id removes the listener.
    EXPECT_EQ(call("shell:event|unlisten", R"({"event":"tandrel://config-updated","eventId":1})"),
              Answer(true, "null"));
    EXPECT_THAT(host_.events().listeners("tandrel://config-updated"), IsEmpty());
}

// emit_to always answers null. The host hears it, as a single deliver line, only when the target
// names `main` as a string or a label object, or is of the Any kind.
TEST_F(Builtins, EmitReachesThisWindowOnlyWhenItIsTheTarget) {
    const struct {
        const char* args;
        bool heard;
    } cases[] = {
        {R"({"event":"e","target":"main","payload":1})", true},
        {R"({"event":"e","target":{"label":"main"},"payload":1})", true},
        {R"({"event":"e","target":{"kind":"Any"},"payload":1})", true},
        {R"({"event":"e","target":"second","payload":1})", false},
        {R"({"event":"e","target":{"label":"second"},"payload":1})", false},
        {R"({"event":"e","target":{"kind":"WebviewWindow","label":"second"},"payload":1})", false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the size counts only this call's delivery.
        host_.calls.clear();
        EXPECT_EQ(call("shell:event|emit_to", c.args), Answer(true, "null")) << c.args;
        EXPECT_EQ(host_.calls.size(), c.heard ? 1u : 0u) << c.args;
    }
    host_.calls.clear();
    EXPECT_EQ(call("shell:event|emit", R"({"event":"tandrel://x","payload":{"a":[1]}})"),
              Answer(true, "null"));
    // An emit without a payload delivers `null`.
    EXPECT_EQ(call("shell:event|emit", R"({"event":"e"})"), Answer(true, "null"));
    EXPECT_THAT(host_.calls, ElementsAre("deliver tandrel://x {\"a\":[1]}", "deliver e null"));
    EXPECT_EQ(error("shell:event|emit_to", R"({"event":"e"})"),
              "\"invalid args `target` for command `shell:event|emit_to`: command "
              "shell:event|emit_to missing required key target\"");
}

// Each case omits `handler` yet still gets the name error, so the name is checked first. Empty
// names, spaces, `?` and non-ASCII characters fall outside the allowed set.
TEST_F(Builtins, EventNamesAreCheckedBeforeAnythingElse) {
    for (const char* name : {"", "a b", "tandrel://x?y", "é"}) {
        // json::to_string quotes the name, so even the empty and non-ASCII names form valid
        // argument JSON.
        std::string args = "{\"event\":" + json::to_string(json::Value(name)) + "}";
        EXPECT_EQ(error("shell:event|listen", args),
                  json::to_string(json::Value(
                      "invalid event name `" + std::string(name) +
                      "`: only alphanumeric characters, `-`, `/`, `:` and `_` are allowed")))
            << name;
    }
    // `handler` must fit u64, so -1 is a type error.
    EXPECT_EQ(error("shell:event|listen", R"({"event":"ok","handler":-1})"),
              "\"invalid args `handler` for command `shell:event|listen`: invalid type: integer "
              "`-1`, expected u64\"");
}

// open_url reaches the host only for allowed schemes with no `with` program; null counts as
// absent. https, tel and mailto pass, while file and ftp are refused with the URL in the message.
// A host failure's text becomes the answer unchanged.
TEST_F(Builtins, OpenerOpensOnlyInsideItsScope) {
    EXPECT_EQ(call("shell:opener|open_url", R"({"url":"https://example.com/a"})"),
              Answer(true, "null"));
    EXPECT_EQ(call("shell:opener|open_url", R"({"url":"tel:+123","with":null})"),
              Answer(true, "null"));
    EXPECT_EQ(error("shell:opener|open_url", R"({"url":"file:///etc/passwd"})"),
              "\"Not allowed to open url file:///etc/passwd\"");
    EXPECT_EQ(error("shell:opener|open_url", R"({"url":"https://example.com/","with":"firefox"})"),
              "\"Not allowed to open url https://example.com/ with firefox\"");
    EXPECT_EQ(error("shell:opener|open_url", R"({"url":"ftp://example.com/"})"),
              "\"Not allowed to open url ftp://example.com/\"");
    EXPECT_THAT(host_.calls, ElementsAre("open https://example.com/a", "open tel:+123"));
    host_.refuse_open = "no handler";
    EXPECT_EQ(error("shell:opener|open_url", R"({"url":"mailto:a@b.example"})"), "\"no handler\"");
}

// reveal_item_in_dir takes `path` or `paths`. With neither, the missing key is named `path`, and a
// string given as `paths` is a type error. A list is revealed in order, and the first host failure
// ends the call, so `/e` is never tried.
TEST_F(Builtins, RevealTakesOnePathOrAListAndStopsAtTheFirstFailure) {
    EXPECT_EQ(call("shell:opener|reveal_item_in_dir", R"({"path":"/a"})"), Answer(true, "null"));
    EXPECT_EQ(call("shell:opener|reveal_item_in_dir", R"({"paths":["/b","/c"]})"),
              Answer(true, "null"));
    EXPECT_THAT(host_.calls, ElementsAre("reveal /a", "reveal /b", "reveal /c"));
    EXPECT_EQ(error("shell:opener|reveal_item_in_dir", R"({"paths":"/b"})"),
              "\"invalid args `paths` for command `shell:opener|reveal_item_in_dir`: invalid "
              "type: string \\\"/b\\\", expected a sequence of strings\"");
    EXPECT_EQ(error("shell:opener|reveal_item_in_dir"),
              "\"invalid args `path` for command `shell:opener|reveal_item_in_dir`: command "
              "shell:opener|reveal_item_in_dir missing required key path\"");
    host_.calls.clear();
    host_.refuse_open = "path `/d` does not exist";
    EXPECT_EQ(error("shell:opener|reveal_item_in_dir", R"({"paths":["/d","/e"]})"),
              "\"path `/d` does not exist\"");
    EXPECT_THAT(host_.calls, ElementsAre("reveal /d"));
}

// Every shortcut is parsed before any host call, so one bad text registers nothing. During
// registration, a refusal unregisters the keys already taken and answers with the host's text.
TEST_F(Builtins, PageHotKeyListsRegisterAllOrNothing) {
    EXPECT_EQ(call("shell:global_hotkey|register",
                   R"({"shortcuts":["Ctrl+Shift+U","Alt+F4"],"handler":9})"),
              Answer(true, "null"));
    EXPECT_THAT(host_.calls, ElementsAre("register Ctrl+Shift+U 9", "register Alt+F4 9"));

    // The second is taken: the first is given back and the service's text is the answer.
    host_.calls.clear();
    host_.taken = {"Alt+F5"};
    EXPECT_EQ(error("shell:global_hotkey|register",
                    R"({"shortcuts":["Ctrl+Shift+U","Alt+F5"],"handler":9})"),
              "\"hot key Alt+F5 is already registered\"");
    EXPECT_THAT(host_.calls,
                ElementsAre("register Ctrl+Shift+U 9", "unregister Control+Shift+KeyU"));

    // Arguments are read before any text is parsed, and a text that does not parse
    // registers nothing.
    host_.calls.clear();
    EXPECT_EQ(error("shell:global_hotkey|register", R"({"shortcuts":["Ctrl+Nope"]})"),
              "\"invalid args `handler` for command `shell:global_hotkey|register`: command "
              "shell:global_hotkey|register missing required key handler\"");
    // Only failure and host silence are checked here; the parse error's wording is left open.
    auto [ok, text] = call("shell:global_hotkey|register",
                           R"({"shortcuts":["Ctrl+Shift+U","Ctrl+Nope"],"handler":1})");
    EXPECT_FALSE(ok);
    EXPECT_THAT(host_.calls, IsEmpty()) << text;

    // Answers true because RecordingHost reports every combo as registered.
    EXPECT_EQ(call("shell:global_hotkey|is_registered", R"({"shortcut":"Ctrl+Shift+U"})"),
              Answer(true, "true"));
    EXPECT_EQ(call("shell:global_hotkey|unregister_all"), Answer(true, "null"));
    // register_all is no command. unregister_all reaches the host as `unregister all`.
    EXPECT_EQ(error("shell:global_hotkey|register_all"),
              "\"Command shell:global_hotkey|register_all not found\"");
    EXPECT_THAT(host_.calls, ElementsAre("unregister all"));
}

// Paths as this system spells them.
std::string native(std::string text) {
    // make_preferred switches to this system's separator, so expected join and normalize results
    // match on each system.
    return platform::path_text(fs::path(text).make_preferred());
}

// Expected answers are compact JSON strings, so backslash separators appear doubled, as the
// builtin writes them.
std::string quoted(const std::string& text) {
    return json::to_string(json::Value(text));
}

// join and normalize resolve `.` and `..` lexically and give `.` when nothing is left, so `a`,
// `b/../c`, `d.txt` join to `a/c/d.txt`. normalize keeps a trailing separator, so `a/./b/..` gives
// `a/`. basename strips `ext` only when something precedes it, so `.json` stays whole. extname
// drops the dot and fails on a trailing dot or none, and dirname fails without a parent.
TEST_F(Builtins, PathRulesAreTheSameOnEverySystem) {
    const struct {
        const char* op;
        const char* args;
        Answer answer;
    } cases[] = {
        {"join", R"({"paths":["a","b/../c","d.txt"]})", {true, quoted(native("a/c/d.txt"))}},
        {"join", R"({"paths":[]})", {true, "\".\""}},
        {"normalize", R"({"path":"a/./b/.."})", {true, quoted(native("a/"))}},
        {"normalize", R"({"path":"a/.."})", {true, "\".\""}},
        {"basename", R"({"path":"a/report.json","ext":".json"})", {true, "\"report\""}},
        {"basename", R"({"path":"a/.json","ext":".json"})", {true, "\".json\""}},
        {"basename", R"({"path":"a/report.json","ext":null})", {true, "\"report.json\""}},
        {"extname", R"({"path":"a/report.json"})", {true, "\"json\""}},
        {"extname", R"({"path":"a/report."})", {false, "\"path `a/report.` has no extension\""}},
        {"extname", R"({"path":"a/report"})", {false, "\"path `a/report` has no extension\""}},
        {"dirname", R"({"path":"a/report.json"})", {true, "\"a\""}},
        {"dirname", R"({"path":"report.json"})", {false, "\"path `report.json` has no parent\""}},
        {"is_absolute", R"({"path":"a/b"})", {true, "false"}},
        {"resolve_directory",
         R"({"directory":"nowhere"})",
         {false, "\"unknown path: no directory `nowhere` on this system\""}},
        {"basename",
         R"({})",
         {false,
          "\"invalid args `path` for command `shell:path|basename`: command shell:path|basename "
          "missing required key path\""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(std::string("shell:path|") + c.op, c.args), c.answer)
            << c.op << " " << c.args;
    }
}

TEST_F(Builtins, RootHasNoDirectoryPartAbove) {
    // Taken from the current directory, so the test uses a root this system actually has.
    const std::string root = platform::path_text(fs::current_path().root_path());
    std::string args = "{\"path\":" + quoted(root) + "}";
    EXPECT_EQ(error("shell:path|dirname", args), quoted("path `" + root + "` has no parent"));
    // The same root counts as absolute.
    EXPECT_EQ(call("shell:path|is_absolute", args), Answer(true, "true"));
    // An absolute part starts the join over.
    std::string join = "{\"paths\":[\"a\"," + quoted(root + "b") + "]}";
    EXPECT_EQ(call("shell:path|join", join), Answer(true, quoted(root + "b")));
}

// Plain names map straight to host folders. App names append the context identifier, and appLog
// goes under the local data folder plus `logs`. An optional path is joined and normalized, so
// `x/..` drops out, and an empty path gives the folder itself. Expected paths pass through
// lexically_normal before quoting.
TEST_F(Builtins, ApplicationFoldersAreTheIdentifierInsideThePlainOnes) {
    const fs::path home = fs::current_path().root_path() / "home" / "u";
    host_.folders = {{"data", home / "data"},
                     {"localData", home / "local"},
                     {"config", home / "config"},
                     {"cache", home / "cache"}};
    const std::string id = app_context().description.identifier;
    auto in = [&](const fs::path& dir) { return quoted(platform::path_text(dir)); };
    const struct {
        const char* args;
        fs::path dir;
    } cases[] = {
        {R"({"directory":"data"})", home / "data"},
        {R"({"directory":"appData"})", home / "data" / id},
        {R"({"directory":"appLocalData"})", home / "local" / id},
        {R"({"directory":"appConfig"})", home / "config" / id},
        {R"({"directory":"appCache"})", home / "cache" / id},
        {R"({"directory":"appLog"})", home / "local" / id / "logs"},
        {R"({"directory":"appConfig","path":"x/../settings.json"})",
         home / "config" / id / "settings.json"},
        {R"({"directory":"cache","path":""})", home / "cache"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call("shell:path|resolve_directory", c.args),
                  Answer(true, in(c.dir.lexically_normal())))
            << c.args;
    }
    // Without localData, appLog cannot be built, and the error names the requested directory
    // rather than the missing folder.
    host_.folders.erase("localData");
    EXPECT_EQ(error("shell:path|resolve_directory", R"({"directory":"appLog"})"),
              "\"unknown path: no directory `appLog` on this system\"");
}

}  // namespace
}  // namespace tandrel::shell
