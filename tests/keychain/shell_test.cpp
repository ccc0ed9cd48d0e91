// The three commands as the page calls them: by name, through the dispatch, on the real store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/setup.h"
#include "config/records.h"
#include "keychain/commands.h"
#include "keychain/support.h"
#include "platform/credential_store.h"
#include "shell/headless/headless_shell.h"

namespace tandrel::keychain {
namespace {

using testing::repeat;

struct Call {
    std::string command;
    json::Object args;
    bool ok;
    json::Value answer;
};

class KeychainShell : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_THROWAWAY_STORE();
        shell_ = std::make_unique<shell::HeadlessShell>(
            app::make_shell_setup(config::AppConfig::defaults()));
    }
    void TearDown() override {
        for (const auto& p : used_) {
            if (shell_) (void)shell_->invoke("keychain_delete", json::Object{{"provider", p}});
        }
    }
    // A provider name only this case uses, unique per process (cases run in parallel).
    std::string provider(const std::string& name) {
        used_.push_back(name + "-" + std::to_string(getpid()));
        return used_.back();
    }
    // A provider name taken exactly as given.
    std::string exact(const std::string& name) {
        used_.push_back(name);
        return name;
    }
    void run(const std::vector<Call>& calls) {
        for (const auto& c : calls) {
            shell::Answer a = shell_->invoke(c.command, c.args);
            EXPECT_EQ(a.ok, c.ok) << c.command;
            EXPECT_EQ(a.value, c.answer) << c.command;
        }
    }

    std::unique_ptr<shell::HeadlessShell> shell_;

private:
    std::vector<std::string> used_;
};

Call get(const std::string& p, std::string secret) {
    return {"keychain_get", {{"provider", p}}, true, json::Value(std::move(secret))};
}
Call set(const std::string& p, std::string key) {
    return {"keychain_set", {{"provider", p}, {"key", std::move(key)}}, true, nullptr};
}
Call del(const std::string& p) {
    return {"keychain_delete", {{"provider", p}}, true, nullptr};
}

TEST_F(KeychainShell, MissingSetTwiceDeleteTwice) {
    const auto p = provider("lifecycle");
    run({get(p, ""), set(p, "first"), set(p, "second"), get(p, "second"), del(p), get(p, ""),
         del(p), get(p, "")});
}

TEST_F(KeychainShell, EmptyAndOutsideBmpKeysRoundTrip) {
    const auto p = provider("keys");
    const std::string outside_bmp = "sk-\xF0\x9F\x94\x91-\xF0\x9D\x84\x9E-\xE2\x82\xAC";
    run({set(p, ""), get(p, ""), set(p, outside_bmp), get(p, outside_bmp)});
}

TEST_F(KeychainShell, AccountIsUsedExactlyAsSent) {
    std::vector<std::string> names = {exact("shellcase"), exact(" shellcase"), exact("shellcase "),
                                      exact("shell case")};
#ifndef _WIN32
    // Credential Manager matches target names without regard to case; the Secret Service does
    // not, so only there are names that differ in case two entries.
    names.push_back(exact("ShellCase"));
#endif
    std::vector<Call> calls;
    for (const auto& n : names)
        calls.push_back(set(n, "[" + n + "]"));
    for (const auto& n : names)
        calls.push_back(get(n, "[" + n + "]"));
    run(calls);
}

TEST_F(KeychainShell, OverlongProviderFailsEveryCommandAtInit) {
    const std::string p(514, 'p');
    const json::Value text(
        "keyring init: Attribute 'user' is longer than platform limit of 513 chars");
    run({{"keychain_get", {{"provider", p}}, false, text},
         {"keychain_set", {{"provider", p}, {"key", "k"}}, false, text},
         {"keychain_delete", {{"provider", p}}, false, text}});
}

TEST_F(KeychainShell, PasswordLimitIs1280Utf16Units) {
    const auto p = provider("limit");
    const std::string fits = repeat("\xF0\x9F\x98\x80", 639) + "ab";  // 1280 units
    const json::Value text(
        "keyring set: Attribute 'password' is longer than platform limit of 2560 chars");
    run({set(p, fits),
         get(p, fits),
         {"keychain_set", {{"provider", p}, {"key", fits + "c"}}, false, text},
         {"keychain_set", {{"provider", p}, {"key", std::string(1281, 'k')}}, false, text},
         get(p, fits)});
}

TEST_F(KeychainShell, SetWithoutKeyStoresNothing) {
    const auto p = provider("nokey");
    run({{"keychain_set",
          {{"provider", p}},
          false,
          json::Value("invalid args `key` for command `keychain_set`: command keychain_set "
                      "missing required key key")}});
    auto entry = platform::open_entry(kService, p);
    ASSERT_TRUE(entry);
    auto stored = platform::system_credential_store().read(*entry);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, std::nullopt) << "an entry was stored";
}

}  // namespace
}  // namespace tandrel::keychain
