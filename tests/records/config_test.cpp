#include <gtest/gtest.h>

#include <algorithm>

#include "config/records.h"
#include "forms.h"

namespace tandrel::config {
namespace {

using json::Layout;
using testing::error_in_both_forms;

const char kDefaultIndented[] = R"({
  "shortcuts": [],
  "pauseHotkey": "Ctrl+Alt+P",
  "paused": false,
  "onboardingComplete": false,
  "profiles": [
    {
      "id": "default",
      "name": "Default",
      "shortcuts": []
    }
  ],
  "activeProfileId": "default",
  "aiConfig": null
})";

const char kDefaultCompact[] =
    R"({"shortcuts":[],"pauseHotkey":"Ctrl+Alt+P","paused":false,"onboardingComplete":false,)"
    R"("profiles":[{"id":"default","name":"Default","shortcuts":[]}],"activeProfileId":"default",)"
    R"("aiConfig":null})";

Shortcut sample_shortcut() {
    return Shortcut{"s1",
                    "Sign \"off\"",
                    {Trigger::Hotstring{";s", "Regards\n\xc3\xa9"}},
                    {{Action::SendKeys{"Ctrl+C"}}, {Action::Wait{250}}, {Action::ClipboardPaste{}}},
                    true,
                    -9223372036854775807 - 1,
                    9223372036854775807};
}

AppConfig sample_config() {
    AppConfig c = AppConfig::defaults();
    c.shortcuts.push_back(sample_shortcut());
    c.profiles[0].shortcuts.push_back(sample_shortcut());
    c.profiles.push_back(Profile{"", "", {}});
    c.pause_hotkey = "";
    c.onboarding_complete = true;
    c.active_profile_id = "nowhere";
    c.ai_config = AiConfig{"ollama", "", "", "http://localhost:11434/"};
    return c;
}

TEST(AppConfig, DefaultIsWrittenByteForByte) {
    EXPECT_EQ(AppConfig::defaults().to_json(Layout::Indented), kDefaultIndented);
    EXPECT_EQ(AppConfig::defaults().to_json(Layout::Compact), kDefaultCompact);
    EXPECT_EQ(*AppConfig::from_json_text(kDefaultIndented), AppConfig::defaults());
}

TEST(AppConfig, EmptyObjectIsNotTheDefault) {
    for (auto read : {AppConfig::from_json_text("{}"), AppConfig::from_json(json::Object{})}) {
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, AppConfig{});
        EXPECT_TRUE(read->profiles.empty());
        EXPECT_EQ(read->pause_hotkey, "Ctrl+Alt+P");
        EXPECT_EQ(read->active_profile_id, "default");
        EXPECT_FALSE(read->ai_config);
    }
}

TEST(AppConfig, RoundTripsInBothLayoutsAndForms) {
    const AppConfig original = sample_config();
    for (Layout layout : {Layout::Compact, Layout::Indented}) {
        const std::string text = original.to_json(layout);
        EXPECT_EQ(error_in_both_forms<AppConfig>(text), "");
        EXPECT_EQ(*AppConfig::from_json_text(text), original);
    }
}

TEST(AppConfig, ShortcutMembersIndentAtTheirDepth) {
    const std::string text = sample_config().to_json(Layout::Indented);
    EXPECT_NE(text.find("\"shortcuts\": [\n    {\n      \"id\": \"s1\""), std::string::npos);
    EXPECT_NE(text.find("\n          \"id\": \"s1\""), std::string::npos);  // inside a profile
    EXPECT_NE(text.find("\n      \"trigger\": {\n        \"kind\": \"hotstring\""),
              std::string::npos);
}

TEST(AppConfig, Faults) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"paused": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        {R"({"pauseHotkey": null})", "invalid type: null, expected a string at line 1 column 20"},
        {R"({"profiles":[{"id":"a"}]})", "missing field `name` at line 1 column 23"},
        {R"({"profiles":[{}]})", "missing field `id` at line 1 column 15"},
        {R"({"profiles":[["p1"]]})",
         "invalid length 1, expected struct Profile with 3 elements at line 1 column 19"},
        {R"({"shortcuts":[{"id":"a","name":"b"}]})", "missing field `trigger` at line 1 column 35"},
        {R"({"shortcuts":[["a","b",["hotkey","k"]]]})",
         "invalid length 3, expected struct Shortcut with 7 elements at line 1 column 38"},
        {R"({"shortcuts":[{"id":"a","name":"b","trigger":{"kind":"hotkey"} ,"actions":[]}]})",
         "missing field `combo` at line 1 column 63"},
        {R"({"shortcuts":[{"id":"a","name":"b","actions":[],"trigger":{"kind":"hotkey"} }]})",
         "missing field `combo` at line 1 column 77"},
        {R"({"shortcuts":[{"id":"a","name":"b","trigger":["hotkey","k"],"actions":[],"createdAt":9223372036854775808}]})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 104"},
        {R"({"aiConfig":{}})", "missing field `provider` at line 1 column 14"},
        {R"({"aiConfig":{"provider":"openai","model":"m","api_key":null}})",
         "invalid type: null, expected a string at line 1 column 59"},
        {R"({"aiConfig":["anthropic"]})",
         "invalid length 1, expected struct AiConfig with 4 elements at line 1 column 25"},
        {R"([])", "invalid type: sequence, expected struct AppConfig at line 1 column 0"},
        {R"({"shortcuts":{}})", "invalid type: map, expected a sequence at line 1 column 13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_in_both_forms<AppConfig>(c.text), c.error) << c.text;
}

TEST(AppConfig, UnknownTagIsPositionedAtTheTag) {
    const std::string trigger = "unknown variant `hotkeyx`, expected `hotkey` or `hotstring`";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"shortcuts":[{"id":"a","name":"b","trigger":{"combo":"x","kind":"hotkeyx"},"actions":[]}]})",
         trigger + " at line 1 column 74"},
        {R"({"shortcuts":[{"id":"a","name":"b","trigger":["hotkeyx","x"],"actions":[]}]})",
         trigger + " at line 1 column 55"},
        {R"({
  "shortcuts": [
    {
      "id": "a",
      "name": "b",
      "trigger": {
        "combo": "x",
        "kind": "hotkeyx"
      },
      "actions": []
    }
  ]
})",
         trigger + " at line 8 column 25"},
        {R"({
  "profiles": [
    {
      "id": "p",
      "name": "P",
      "shortcuts": [
        {
          "id": "a",
          "name": "b",
          "trigger": [
            "hotkey",
            "x"
          ],
          "actions": [
            [
              "send_key",
              "x"
            ]
          ]
        }
      ]
    }
  ]
})",
         "unknown variant `send_key`, expected one of `activate_app`, `send_keys`, `type_text`, "
         "`wait`, `run_url`, `clipboard_copy`, `clipboard_paste` at line 16 column 24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_in_both_forms<AppConfig>(c.text), c.error) << c.text;
}

// A text cut anywhere fails with the text and position the generic reader gives: skipped
// members, records and both union forms break off the same way.
TEST(AppConfig, CutTextFailsAsTheGenericReaderDoes) {
    const std::string text =
        R"({"x":{"a":[1,{"b":[]}],"c":"d\u00e9"},"shortcuts":[{"id":"a","name":"b",)"
        R"("trigger":["hotkey","x"],"actions":[{"url":"u","kind":"run_url"},["wait",5]],)"
        R"("y":[[],{}],"paused":false}],"aiConfig":{"provider":"p","model":"m","z":[1,{"q":null}]}})";
    ASSERT_TRUE(AppConfig::from_json_text(text).ok());
    for (std::size_t n = 0; n < text.size(); ++n) {
        const std::string cut = text.substr(0, n);
        auto typed = AppConfig::from_json_text(cut);
        auto generic = json::parse(cut);
        ASSERT_FALSE(typed.ok()) << cut;
        ASSERT_FALSE(generic.ok()) << cut;
        EXPECT_EQ(typed.error(), generic.error()) << cut;
    }
}

// Every member name and tag with one byte changed no longer names it: the member is skipped as
// undeclared, the tag names no variant.
TEST(AppConfig, NamesAndTagsOffByOneByte) {
    const std::string good = sample_config().to_json(Layout::Indented);
    ASSERT_TRUE(AppConfig::from_json_text(good).ok());
    const char* names[] = {
        "\"createdAt\"",          "\"updatedAt\"", "\"paused\"",    "\"activeProfileId\"",
        "\"onboardingComplete\"", "\"combo\"",     "\"ms\"",        "\"id\"",
        "\"send_keys\"",          "\"wait\"",      "\"hotstring\"", "\"clipboard_paste\""};
    for (const char* name : names) {
        const std::size_t at = good.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        for (std::size_t k = 1; k + 1 < std::string_view(name).size(); ++k) {
            std::string text = good;
            text[at + k] = static_cast<char>(text[at + k] ^ 0x01);
            auto c = AppConfig::from_json_text(text);
            auto v = json::parse(text);
            ASSERT_TRUE(v.ok());
            auto from_value = AppConfig::from_json(*v);
            // Both forms agree, and neither reads the same configuration as before.
            ASSERT_EQ(c.ok(), from_value.ok()) << text;
            if (c.ok()) {
                EXPECT_EQ(*c, *from_value);
                EXPECT_NE(*c, sample_config()) << name << " " << k;
            } else {
                EXPECT_EQ(c.error().substr(0, c.error().rfind(" at line ")), from_value.error());
            }
        }
    }
}

// A fault deep in a long list is found where it stands; everything before it read fine.
TEST(AppConfig, FaultInTheMiddleOfALongList) {
    AppConfig big = AppConfig::defaults();
    for (int i = 0; i < 3000; ++i)
        big.shortcuts.push_back(sample_shortcut());
    std::string text = big.to_json(Layout::Indented);
    auto whole = AppConfig::from_json_text(text);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->shortcuts.size(), 3000u);
    EXPECT_EQ(whole->shortcuts[2999], sample_shortcut());

    // The 2000th shortcut's wait loses its number; its line is that of the 2000th "ms".
    std::size_t at = 0;
    for (int i = 0; i < 2000; ++i)
        at = text.find("\"ms\": 250", at + 1);
    text.replace(at, 9, "\"ms\": -250");
    const auto line =
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    auto broken = AppConfig::from_json_text(text);
    ASSERT_FALSE(broken.ok());
    // Stage two of the union: positioned where the list stands after it, past the comma and
    // the blanks, before the next action's "{" two lines on (eight spaces deep).
    EXPECT_EQ(broken.error(), "invalid value: integer `-250`, expected u64 at line " +
                                  std::to_string(line + 2) + " column 8");
    // A syntax fault later in the same union still wins over it.
    text.replace(at, 10, "\"ms\": -250, \"x\": trux");
    const std::size_t x = text.find("trux", at) + 3;
    const std::size_t column = x - text.rfind('\n', x);
    broken = AppConfig::from_json_text(text);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "expected ident at line " + std::to_string(line) + " column " +
                                  std::to_string(column));
}

TEST(AppConfig, AcceptedShapes) {
    const struct {
        std::string text;
        AppConfig want;
    } cases[] = {
        {R"({"aiConfig":null,"PauseHotkey":"X"})", AppConfig{}},
        {R"({"aiConfig":["anthropic","claude"]})",
         [] {
             AppConfig c;
             c.ai_config = AiConfig{"anthropic", "claude", "", ""};
             return c;
         }()},
        {R"({"aiConfig":{"x":{"y":[1,{"z":null}]},"provider":"p","model":""}})",
         [] {
             AppConfig c;
             c.ai_config = AiConfig{"p", "", "", ""};
             return c;
         }()},
        {R"({"profiles":[["p1","Work"]]})",
         [] {
             AppConfig c;
             c.profiles.push_back(Profile{"p1", "Work", {}});
             return c;
         }()},
        {R"({"shortcuts":[["a","b",["hotkey","k"],[["wait",1]]]]})",
         [] {
             AppConfig c;
             c.shortcuts.push_back(Shortcut{"a", "b", {Trigger::Hotkey{"k"}}, {{Action::Wait{1}}}});
             return c;
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_in_both_forms<AppConfig>(c.text), "") << c.text;
        EXPECT_EQ(*AppConfig::from_json_text(c.text), c.want) << c.text;
    }
}

TEST(AppConfig, TextAndValueFormsDiffer) {
    // Key order: the value form visits "paused" before "shortcuts".
    const std::string two = R"({"shortcuts": 5, "paused": "x"})";
    EXPECT_EQ(AppConfig::from_json_text(two).error(),
              "invalid type: integer `5`, expected a sequence at line 1 column 15");
    EXPECT_EQ(AppConfig::from_json(*json::parse(two)).error(),
              "invalid type: string \"x\", expected a boolean");

    const std::string twice = R"({"paused": true, "paused": false})";
    EXPECT_EQ(AppConfig::from_json_text(twice).error(),
              "duplicate field `paused` at line 1 column 25");
    EXPECT_EQ(AppConfig::from_json_text(R"({"paused": true,
  "paused" : false})")
                  .error(),
              "duplicate field `paused` at line 2 column 10");
    EXPECT_FALSE(AppConfig::from_json(*json::parse(twice))->paused);

    const std::string four = R"({"profiles":[["p1","Work",[],"x"]]})";
    EXPECT_EQ(AppConfig::from_json_text(four).error(), "trailing characters at line 1 column 30");
    EXPECT_EQ(AppConfig::from_json(*json::parse(four)).error(),
              "invalid length 4, expected fewer elements in array");
}

TEST(AppConfig, DocumentEnd) {
    EXPECT_TRUE(AppConfig::from_json_text("{} \n\r\n\t").ok());
    EXPECT_EQ(AppConfig::from_json_text("{} x").error(), "trailing characters at line 1 column 4");
    EXPECT_EQ(AppConfig::from_json_text("\xef\xbb\xbf{}").error(),
              "expected value at line 1 column 1");
}

TEST(AiConfig, WritesAllFourMembers) {
    json::Writer w(Layout::Compact);
    AiConfig{"gemini", "", "", ""}.to_json(w);
    EXPECT_EQ(w.text(), R"({"provider":"gemini","model":"","api_key":"","endpoint":""})");
    EXPECT_EQ(AiConfig::from_json(json::Value("x")).error(),
              "invalid type: string \"x\", expected struct AiConfig");
}

TEST(Lists, RefuseNonArrays) {
    EXPECT_EQ(Shortcut::list_from_json(json::Value::u64(5)).error(),
              "invalid type: integer `5`, expected a sequence");
    EXPECT_EQ(Profile::list_from_json(json::Value()).error(),
              "invalid type: null, expected a sequence");
    EXPECT_TRUE(Profile::list_from_json(json::Array{})->empty());
}

}  // namespace
}  // namespace tandrel::config
