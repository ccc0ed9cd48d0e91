// The program's main thread has a stack reserve of 1 MiB, and this test program is linked the
// same way: what the page sends is read on that thread, however deeply it nests.

#include <gtest/gtest.h>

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
        EXPECT_FALSE(msg.id) << depth;
    }
}

// Through the whole shell, whose loop runs on this thread: a message nested too deeply cannot
// be answered (its id is inside it) and changes nothing; the calls after it are answered.
TEST(MainThreadStack, TheShellOutlivesMessagesNestedTooDeeply) {
    windows_shell::FakeInstall::install(L"120.0.2210.91");
    auto st = windows_shell::run_shell([](Driver& d) {
        d.post(kPage, d.call(1, "ping", "{\"x\":" + nested(124) + "}", d.secret));
        EXPECT_TRUE(d.saw("\"id\":1,\"ok\":true,\"payload\":\"pong\""));
        d.post(kPage, d.call(2, "ping", "{\"x\":" + nested(125) + "}", d.secret));
        d.post(kPage, d.call(3, "ping", "{\"x\":" + nested(2000000) + "}", d.secret));
        d.post(kPage, d.call(4, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw("\"id\":4,\"ok\":true,\"payload\":\"pong\""));
        for (const std::string& line : d.log()) {
            EXPECT_EQ(line.find("\"id\":2,"), std::string::npos) << line;
            EXPECT_EQ(line.find("\"id\":3,"), std::string::npos) << line.substr(0, 200);
        }
    });
    ASSERT_TRUE(st) << st.error();
}

}  // namespace
