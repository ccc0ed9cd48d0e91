// With no Secret Service reachable every command says the store is out of reach, and does not
// mistake that for a missing entry. Runs in its own process with a session bus address that
// leads nowhere (libsecret keeps its first connection for the life of the process).
#include <gtest/gtest.h>

#include <string>

#include "keychain/commands.h"
#include "keychain/secret_service.h"

namespace tandrel::keychain {
namespace {

using testing::expect_no_access;

TEST(UnreachableStore, EveryCommandReportsNoAccess) {
    auto got = keychain_get("openai");
    ASSERT_FALSE(got) << "read as: '" << *got << "'";
    expect_no_access(got.error(), "keyring get: ");

    auto set = keychain_set("openai", "sk-never-shown");
    ASSERT_FALSE(set);
    expect_no_access(set.error(), "keyring set: ");
    EXPECT_EQ(set.error().find("sk-never-shown"), std::string::npos);

    auto removed = keychain_delete("openai");
    ASSERT_FALSE(removed);
    expect_no_access(removed.error(), "keyring delete: ");
}

}  // namespace
}  // namespace tandrel::keychain
