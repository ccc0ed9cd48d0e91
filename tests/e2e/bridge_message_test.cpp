#include "shell/gtk/bridge_message.h"

#include <gtest/gtest.h>

#include "shell/gtk/bridge_script.h"
#include "shell/gtk/event_registry.h"
#include "shell/gtk/launch_secret.h"

namespace tandrel::shell::gtk {
namespace {

TEST(BridgeMessage, ReadsACallWithItsSecretAndArguments) {
    auto msg =
        read_bridge_message(R"({"secret":"s3","cmd":"save_config","args":{"newConfig":{}}})");
    ASSERT_TRUE(msg) << msg.error();
    EXPECT_EQ(msg->secret, "s3");
    EXPECT_EQ(msg->cmd, "save_config");
    ASSERT_TRUE(msg->args.find("newConfig"));
    EXPECT_FALSE(msg->bytes);
}

TEST(BridgeMessage, MissingSecretAndArgumentsAreAllowedBytesReplaceArguments) {
    auto bare = read_bridge_message(R"({"cmd":"load_config"})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->secret, "");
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
        {R"({"cmd":"x","secret":1})", "IPC message: `secret` is not a string"},
        {R"({"cmd":"x","args":[1]})", "IPC message: `args` is not an object"},
        {R"({"cmd":"x"} trailing)", "IPC message: "},
    };
    for (const auto& [text, prefix] : cases) {
        auto msg = read_bridge_message(text);
        ASSERT_FALSE(msg) << text;
        EXPECT_TRUE(msg.error().starts_with(prefix)) << text << " -> " << msg.error();
    }
}

TEST(BridgeMessage, OnlyTheLaunchSecretVouchesForThePageUrl) {
    const std::string secret = make_launch_secret();
    const char* page = "http://127.0.0.1:1420/";
    EXPECT_EQ(caller_page_url(secret, secret, page), page);
    EXPECT_EQ(caller_page_url("", secret, page), "");
    EXPECT_EQ(caller_page_url(secret.substr(1), secret, page), "");
    std::string wrong = secret;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    EXPECT_EQ(caller_page_url(wrong, secret, page), "");
    // An empty launch secret would let every frame through: it never matches.
    EXPECT_EQ(caller_page_url("", "", page), "");
}

TEST(LaunchSecret, IsLongHexAndFreshEachTime) {
    std::string a = make_launch_secret(), b = make_launch_secret();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(BridgeScript, CarriesTheSecretAndTheClickHandlerOnlyWithTheOpener) {
    std::string with = bridge_script("abc123", true);
    std::string without = bridge_script("abc123", false);
    EXPECT_NE(with.find("'abc123'"), std::string::npos);
    EXPECT_EQ(with.find("@SECRET@"), std::string::npos);
    EXPECT_NE(with.find("shell:opener|open_url"), std::string::npos);
    EXPECT_EQ(without.find("shell:opener|open_url"), std::string::npos);
    EXPECT_EQ(without.find("@OPENER@"), std::string::npos);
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

}  // namespace
}  // namespace tandrel::shell::gtk
