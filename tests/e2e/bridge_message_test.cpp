#include "shell/gtk/bridge_message.h"

#include <gtest/gtest.h>

#include "shell/bridge_script.h"
#include "shell/gtk/event_registry.h"
#include "shell/gtk/page_scripts.h"

namespace tandrel::shell::gtk {
namespace {

TEST(BridgeMessage, ReadsACallWithItsPageAndArguments) {
    auto msg = read_bridge_message(
        R"({"page":"http://127.0.0.1:1420/","cmd":"save_config","args":{"newConfig":{}}})");
    ASSERT_TRUE(msg) << msg.error();
    EXPECT_EQ(msg->page, "http://127.0.0.1:1420/");
    EXPECT_EQ(msg->cmd, "save_config");
    ASSERT_TRUE(msg->args.find("newConfig"));
    EXPECT_FALSE(msg->bytes);
}

TEST(BridgeMessage, MissingPageAndArgumentsAreAllowedBytesReplaceArguments) {
    auto bare = read_bridge_message(R"({"cmd":"load_config"})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->page, "");
    EXPECT_TRUE(bare->args.is_object());

    auto bytes = read_bridge_message(R"({"cmd":"save_config","bytes":true,"args":[1]})");
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_TRUE(bytes->bytes);
}

TEST(BridgeMessage, MalformedMessagesAreRefusedNotGuessed) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "IPC message: "},
        {"[1,2]", "IPC message: not an object"},
        {R"({"args":{}})", "IPC message: no command name"},
        {R"({"cmd":""})", "IPC message: no command name"},
        {R"({"cmd":7})", "IPC message: `cmd` is not a string"},
        {R"({"cmd":"x","page":1})", "IPC message: `page` is not a string"},
        {R"({"cmd":"x","args":[1]})", "IPC message: `args` is not an object"},
        {R"({"cmd":"x"} trailing)", "IPC message: "},
    };
    for (const auto& [text, prefix] : cases) {
        auto msg = read_bridge_message(text);
        ASSERT_FALSE(msg) << text;
        EXPECT_TRUE(msg.error().starts_with(prefix)) << text << " -> " << msg.error();
    }
}

TEST(BridgeScript, CarriesTheTransportAndTheClickHandlerOnlyWithTheOpener) {
    std::vector<std::string> origins = {"http://127.0.0.1:1420"};
    std::string with = bridge_script("function (deliver) { return TRANSPORT_X; }", true, origins);
    std::string without =
        bridge_script("function (deliver) { return TRANSPORT_X; }", false, origins);
    EXPECT_NE(with.find(R"(["http://127.0.0.1:1420"].indexOf(location.origin) < 0)"),
              std::string::npos);
    EXPECT_NE(with.find("(function (deliver) { return TRANSPORT_X; })(deliver)"),
              std::string::npos);
    EXPECT_EQ(with.find("@TRANSPORT@"), std::string::npos);
    EXPECT_NE(with.find("shell:opener|open_url"), std::string::npos);
    EXPECT_EQ(without.find("shell:opener|open_url"), std::string::npos);
    EXPECT_EQ(without.find("@OPENER@"), std::string::npos);
}

TEST(BridgeScript, OriginsAreSpelledAsThePageSeesThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:1420/", "http://127.0.0.1:1420"},
        {"HTTP://LocalHost:80/x", "http://localhost"},
        {"https://example.com:443/", "https://example.com"},
        {"https://example.com:8443/", "https://example.com:8443"},
        {"http://example.com:443/", "http://example.com:443"},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(page_origin(*context::parse_url(url)), origin) << url;
    }
}

TEST(PageScripts, BridgeGoesToTheUiSourcesOriginOnly) {
    auto source = *context::parse_url("http://127.0.0.1:1420/");
    // The injection rule cannot name a port; the scripts check the whole origin.
    EXPECT_EQ(local_pattern(source), "http://127.0.0.1/*");
    std::string relay = relay_script(source);
    EXPECT_NE(relay.find("handlers['" + std::string(kBridgeHandler) + "']"), std::string::npos);
    EXPECT_NE(relay.find(R"(location.origin !== "http://127.0.0.1:1420")"), std::string::npos);
    EXPECT_NE(page_script(source, false).find(R"(["http://127.0.0.1:1420"].indexOf)"),
              std::string::npos);
}

TEST(PageScripts, CallbackPayloadTravelsAsOneStringLiteral) {
    std::string js = callback_script(7, R"({"a":"\u2028</script>\"x"})");
    EXPECT_EQ(
        js,
        R"(window.__TANDREL_RELAY__&&window.__TANDREL_RELAY__(7,"{\"a\":\"\\u2028</script>\\\"x\"}");)");
}

TEST(EventRegistry, DeliversToListenersOfTheEventUntilUnlistenedOrCleared) {
    EventRegistry events;
    auto a = events.listen("tandrel://config-updated", 7);
    auto b = events.listen("other", 8);
    auto c = events.listen("tandrel://config-updated", 9);
    auto heard = events.listeners("tandrel://config-updated");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].event_id, a);
    EXPECT_EQ(heard[0].handler, 7u);
    EXPECT_EQ(heard[1].handler, 9u);

    EXPECT_FALSE(events.unlisten("other", a));  // the id belongs to another event
    EXPECT_TRUE(events.unlisten("tandrel://config-updated", a));
    EXPECT_EQ(events.listeners("tandrel://config-updated").size(), 1u);
    EXPECT_NE(b, c);

    events.clear();
    EXPECT_TRUE(events.listeners("tandrel://config-updated").empty());
    EXPECT_GT(events.listen("x", 1), c);  // ids are never reused
}

// A refused call is read whole only when it is short; otherwise its name must stand in what
// is read, and a duplicate name is taken as the whole reader takes it, the last.
TEST(BridgeMessage, RefusedCommandIsReadFromTheStartOfALongCall) {
    const std::string pad = R"(,"args":{"pad":"xxxxxxxx)";  // breaks off inside a string
    const std::string late = "IPC message: no command name in the first 65536 characters";
    struct Case {
        std::string head;
        bool whole;
        std::string expected;  // the name, or "!" and the error text
    };
    const Case cases[] = {
        {R"({"cmd":"load_config","args":{}})", true, "load_config"},
        {R"({"cmd":"load_config","args":[1]})", true, "!IPC message: `args` is not an object"},
        {"[1]", true, "!IPC message: not an object"},
        {R"({"page":"x","secret":"0","cmd":"keychain_get")" + pad, false, "keychain_get"},
        {R"({"cmd":"keychain_get")" + pad, false, "keychain_get"},
        {R"({"cmd":"first","cmd":"second")" + pad, false, "second"},
        // A name hidden in escapes is found by both readers alike.
        {R"({"c\u006dd":"load_config"})", true, "load_config"},
        {R"({"c\u006dd":"keychain\u005fget")" + pad, false, "keychain_get"},
        {R"({"args":{"pad":"xxxxxxxx)", false, "!" + late},
        {R"({"cmd":"load_co)", false, "!" + late},
        {R"({"cmd":7)" + pad, false, "!IPC message: `cmd` is not a string"},
        {R"({"cmd":"")" + pad, false, "!IPC message: no command name"},
        {"xxxxxxxx", false, "!" + late},
    };
    for (const auto& c : cases) {
        auto cmd = refused_command(c.head, c.whole);
        if (c.expected.starts_with("!")) {
            ASSERT_FALSE(cmd) << c.head;
            EXPECT_EQ(cmd.error(), c.expected.substr(1)) << c.head;
        } else {
            ASSERT_TRUE(cmd) << c.head << ": " << cmd.error();
            EXPECT_EQ(*cmd, c.expected) << c.head;
        }
    }
}

}  // namespace
}  // namespace tandrel::shell::gtk
