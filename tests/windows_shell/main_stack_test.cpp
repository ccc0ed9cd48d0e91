// The program's main thread has a stack reserve of 1 MiB, and this test program is linked the
// same way: what the page sends is read on that thread, however deeply it nests.

#include <gtest/gtest.h>

#include <optional>

#include "json/value.h"
#include "json/writer.h"
#include "shell/windows/web_message.h"
#include "windows_shell/shell_harness.h"

using tandrel::shell::windows::read_web_message;
using windows_shell::Driver;
using windows_shell::kPage;

namespace {

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(MainThreadStack, IsReservedAsTheProgramsIs) {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.SizeOfStackReserve, 1024u * 1024u);
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    EXPECT_EQ(high - low, 1024u * 1024u);
}

// The envelope, the body and the arguments take three of the reader's 127 levels.
TEST(MainThreadStack, AMessageNestedPastTheReadersLimitGivesItsDepthError) {
    const std::string envelope =
        "{\"doc\":\"d1\",\"id\":1,\"secret\":\"s\",\"body\":{\"cmd\":\"c\","
        "\"args\":{\"x\":";
    auto deepest = read_web_message(envelope + nested(124) + "}}}");
    EXPECT_EQ(deepest.error, "");
    const std::string copied = tandrel::json::to_string(deepest.args);
    EXPECT_EQ(copied, "{\"x\":" + nested(124) + "}");

    for (std::size_t depth : {125u, 1000u, 2000000u}) {
        auto msg = read_web_message(envelope + nested(depth) + "}}}");
        EXPECT_EQ(msg.error, "IPC message: recursion limit exceeded at line 1 column " +
                                 std::to_string(envelope.size() + 125))
            << depth;
        // Still answered: where the answer goes comes before the part that does not read.
        EXPECT_EQ(msg.id, std::optional<std::uint64_t>(1)) << depth;
        EXPECT_EQ(msg.doc, "d1") << depth;
    }
}

// The address of a message that does not read is taken as the whole reader would take it.
TEST(MainThreadStack, AnUnreadableMessageIsAnsweredWhereItsAddressSays) {
    const std::string deep = "{\"cmd\":\"c\",\"args\":{\"x\":" + nested(200) + "}}";
    struct Case {
        std::string text;
        std::optional<std::uint64_t> id;
        std::string doc;
    };
    const Case cases[] = {
        {"{\"doc\":\"a\",\"id\":7,\"body\":" + deep + "}", 7, "a"},
        {"{\"body\":" + deep + ",\"id\":8,\"doc\":\"b\"}", 8, "b"},
        {"{\"id\":1,\"doc\":\"a\",\"id\":9,\"doc\":\"c\",\"body\":" + deep + "}", 9, "c"},
        {"{\"doc\":\"a\",\"id\":-1,\"body\":" + deep + "}", std::nullopt, "a"},
        {"{\"doc\":\"a\",\"id\":1.5,\"body\":" + deep + "}", std::nullopt, "a"},
        {"{\"doc\":\"a\",\"id\":\"1\",\"body\":" + deep + "}", std::nullopt, "a"},
        {"{\"doc\":1,\"id\":1,\"body\":" + deep + "}", std::nullopt, ""},
        {"{\"id\":3,\"body\":" + deep + "}", 3, ""},
        {"[" + deep + "]", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto msg = read_web_message(c.text);
        EXPECT_NE(msg.error, "") << c.text.substr(0, 60);
        EXPECT_EQ(msg.id, c.id) << c.text.substr(0, 60);
        if (c.id) {
            EXPECT_EQ(msg.doc, c.doc) << c.text.substr(0, 60);
        }
    }
}

// Through the whole shell, whose loop runs on this thread: a message nested too deeply is
// answered with the reader's error and changes nothing; the calls after it are answered.
TEST(MainThreadStack, TheShellOutlivesMessagesNestedTooDeeply) {
    windows_shell::FakeInstall::install(L"120.0.2210.91");
    auto st = windows_shell::run_shell([](Driver& d) {
        d.post(kPage, d.call(1, "ping", "{\"x\":" + nested(124) + "}", d.secret));
        EXPECT_TRUE(d.saw("\"id\":1,\"ok\":true,\"payload\":\"pong\""));
        d.post(kPage, d.call(2, "ping", "{\"x\":" + nested(125) + "}", d.secret));
        d.post(kPage, d.call(3, "ping", "{\"x\":" + nested(2000000) + "}", d.secret));
        d.post(kPage, d.call(4, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw("\"id\":4,\"ok\":true,\"payload\":\"pong\""));
        EXPECT_TRUE(
            d.saw("\"id\":2,\"ok\":false,\"payload\":\"IPC message: recursion limit exceeded"));
        EXPECT_TRUE(
            d.saw("\"id\":3,\"ok\":false,\"payload\":\"IPC message: recursion limit exceeded"));
    });
    ASSERT_TRUE(st) << st.error();
}

}  // namespace
