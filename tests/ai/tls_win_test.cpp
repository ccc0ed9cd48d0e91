// HTTPS through WinHTTP, trusting what the system's certificate stores trust: a local service
// with a certificate from a CA made for this run (the fixture's server, beside Wine), first
// unknown, then added to the user's root store.
#include <windows.h>
// after windows.h
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ai/anthropic.h"

namespace tandrel::ai {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WinHttpTls, TrustComesFromTheUsersRootStore) {
    const char* dir = std::getenv("TANDREL_TLS_DIR");
    ASSERT_NE(dir, nullptr) << "the HTTPS test service is not running";
    const std::string port = read_file(std::string(dir) + "/port");
    const std::string other_port = read_file(std::string(dir) + "/other_port");
    const std::string der = read_file(std::string(dir) + "/ca.der");
    ASSERT_FALSE(port.empty());
    ASSERT_FALSE(der.empty());
    // Wine's chain engine reads the root store once, at the first check: the CA goes in first.
    // (It stays there: the prefix is the run's own.)
    ASSERT_TRUE(CertAddEncodedCertificateToSystemStoreW(
        L"Root", reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size())));
    const std::vector<Message> hi{{"user", "hi", std::nullopt, std::nullopt}};

    // Wine refuses certificates issued for an IP address: the service's names localhost.
    const std::string unknown = "https://localhost:" + other_port;
    EXPECT_EQ(
        AnthropicProvider("k", "", {unknown, {}}).chat(hi, {}).await().error(),
        "Anthropic request failed: error sending request for url (" + unknown + "/v1/messages)");

    const std::string trusted = "https://localhost:" + port;
    AnthropicProvider provider("k", "", {trusted, {}});
    auto r = provider.chat(hi, {}).await();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->text, "secure");
}

}  // namespace
}  // namespace tandrel::ai
