// The production providers, all the way through the client, up to the first byte that would
// leave the machine: a local proxy stands in for the network and refuses every tunnel.
#include <gtest/gtest.h>

#include "ai/fake_service.h"
#include "ai/provider.h"
#include "ai/proxy_env.h"

namespace tandrel::ai {
namespace {

class ThroughProxy : public ::testing::Test {
protected:
    void SetUp() override { proxy_.answer(403, ""); }

    test::FakeService proxy_;
    test::HttpsProxyEnv env_{proxy_.url()};
};

TEST_F(ThroughProxy, HostedServicesAreAskedAtTheirOwnAddresses) {
    struct Case {
        std::string provider;
        std::string tunnel;
        std::string error;
    };
    const Case cases[] = {
        {"anthropic", "CONNECT api.anthropic.com:443 HTTP/1.1",
         "Anthropic request failed: error sending request for url "
         "(https://api.anthropic.com/v1/messages)"},
        {"openai", "CONNECT api.openai.com:443 HTTP/1.1",
         "OpenAI request failed: error sending request for url "
         "(https://api.openai.com/v1/chat/completions)"},
    };
    for (const auto& c : cases) {
        auto p = create_provider({c.provider, "", "sk-test", ""});
        ASSERT_TRUE(p);
        EXPECT_EQ((*p)->chat({{"user", "hi", {}, {}}}, {}).await().error(), c.error);
        ASSERT_FALSE(proxy_.requests().empty());
        EXPECT_EQ(proxy_.last().request_line(), c.tunnel);
        // The key stays inside the tunnel that was never opened.
        EXPECT_EQ(proxy_.last().head.find("sk-test"), std::string::npos);
    }
}

}  // namespace
}  // namespace tandrel::ai
