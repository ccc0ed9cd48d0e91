// The command bodies over an in-memory store: prefixes, absorbed missing entries, limits.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "keychain/commands.h"
#include "keychain/support.h"
#include "platform/credential_store.h"

namespace tandrel::keychain {
namespace {

using testing::repeat;

// Keeps secrets by target name, as Credential Manager does; fails every call when told to.
class MemoryStore : public platform::CredentialStore {
public:
    // Keyed by target name, which is the account, a dot and the service, as in
    // "anthropic.Tandrel".
    std::map<std::string, std::string> secrets;
    std::string failure;  // non-empty: the store's error text for every call
    // Counts every call to the store, so a test can prove that a command failed before reaching
    // it.
    int calls = 0;

protected:
    Result<std::optional<std::string>> read_impl(const platform::CredentialEntry& e) override {
        ++calls;
        if (!failure.empty()) return err(failure);
        auto it = secrets.find(e.target());
        // An absent target is an empty optional, not an error; the commands turn it into "" for
        // get and into success for delete.
        if (it == secrets.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    Status write_impl(const platform::CredentialEntry& e, std::string_view secret) override {
        ++calls;
        if (!failure.empty()) return err(failure);
        secrets[e.target()] = std::string(secret);
        return {};
    }
    Result<bool> remove_impl(const platform::CredentialEntry& e) override {
        ++calls;
        if (!failure.empty()) return err(failure);
        // true only when an entry was there to erase.
        return secrets.erase(e.target()) > 0;
    }
};

class KeychainCommands : public ::testing::Test {
protected:
    MemoryStore store;
};

TEST_F(KeychainCommands, MissingEntryReadsEmptyAndDeletesQuietly) {
    auto got = keychain_get(store, "openai");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, "");
    EXPECT_TRUE(keychain_delete(store, "openai"));
}

TEST_F(KeychainCommands, StoresUnderAccountDotService) {
    ASSERT_TRUE(keychain_set(store, "anthropic", "sk-1"));
    EXPECT_EQ(store.secrets, (std::map<std::string, std::string>{{"anthropic.Tandrel", "sk-1"}}));
    EXPECT_EQ(*keychain_get(store, "anthropic"), "sk-1");
    ASSERT_TRUE(keychain_delete(store, "anthropic"));
    EXPECT_TRUE(store.secrets.empty());
}

TEST_F(KeychainCommands, StoreErrorsCarryTheCommandPrefix) {
    // Whatever the store fails with, each command puts its own "keyring get:", "keyring set:" or
    // "keyring delete:" prefix in front.
    store.failure = platform::store_failure_text("boom");
    EXPECT_EQ(keychain_get(store, "openai").error(),
              "keyring get: Platform secure storage failure: boom");
    EXPECT_EQ(keychain_set(store, "openai", "k").error(),
              "keyring set: Platform secure storage failure: boom");
    EXPECT_EQ(keychain_delete(store, "openai").error(),
              "keyring delete: Platform secure storage failure: boom");
}

TEST_F(KeychainCommands, OverlongAccountFailsEveryCommandBeforeTheStore) {
    // One character past the limit of 513 named in the error.
    const std::string provider(514, 'p');
    const std::string text =
        "keyring init: Attribute 'user' is longer than platform limit of 513 chars";
    EXPECT_EQ(keychain_get(store, provider).error(), text);
    EXPECT_EQ(keychain_set(store, provider, "k").error(), text);
    EXPECT_EQ(keychain_delete(store, provider).error(), text);
    // All three commands fail on the account before touching the store.
    EXPECT_EQ(store.calls, 0);
}

// 2560 bytes of UTF-16: the count is in UTF-16 units, not in the UTF-8 bytes received.
TEST_F(KeychainCommands, PasswordLimitCountsUtf16Units) {
    // The limit text says 2560 but counts bytes of UTF-16: 1280 ASCII characters make 1280 units,
    // or 2560 bytes, and fit, while 1281 do not. A surrogate pair takes two units, so 640 pairs
    // fill the limit exactly.
    const std::string limit_text =
        "keyring set: Attribute 'password' is longer than platform limit of 2560 chars";
    struct Case {
        const char* what;
        std::string key;
        bool fits;
    };
    const Case cases[] = {
        {"1280 ASCII", std::string(1280, 'k'), true},
        {"1281 ASCII", std::string(1281, 'k'), false},
        {"1280 two-byte characters (2560 UTF-8 bytes)", repeat("\xC3\xA9", 1280), true},
        {"1280 three-byte characters", repeat("\xE2\x82\xAC", 1280), true},
        {"640 surrogate pairs", repeat("\xF0\x9F\x98\x80", 640), true},
        {"640 surrogate pairs and one more unit", repeat("\xF0\x9F\x98\x80", 640) + "x", false},
    };
    for (const auto& c : cases) {
        // Cleared so that a refused case can show that nothing was written.
        store.secrets.clear();
        auto set = keychain_set(store, "openai", c.key);
        if (c.fits) {
            ASSERT_TRUE(set) << c.what << ": " << set.error();
            EXPECT_EQ(*keychain_get(store, "openai"), c.key) << c.what;
        } else {
            ASSERT_FALSE(set) << c.what;
            EXPECT_EQ(set.error(), limit_text) << c.what;
            // A key over the limit is refused before anything is stored.
            EXPECT_TRUE(store.secrets.empty()) << c.what;
        }
    }
}

TEST_F(KeychainCommands, SecretThatIsNotUtf8IsRefusedBothWays) {
    const std::string text = "Password cannot be UTF-8 encoded";
    // A secret that is not valid UTF-8 is refused before the store, so nothing is written.
    EXPECT_EQ(keychain_set(store, "openai", "sk-\xFF").error(), "keyring set: " + text);
    EXPECT_TRUE(store.secrets.empty());
    store.secrets["openai.Tandrel"] = "\xED\xA0\x80";  // left by another program
    // Bytes already in the store that are not UTF-8 make get fail rather than return them.
    EXPECT_EQ(keychain_get(store, "openai").error(), "keyring get: " + text);
}

}  // namespace
}  // namespace tandrel::keychain
