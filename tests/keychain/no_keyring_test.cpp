// A Secret Service with no keyring made for the session: nothing can be stored, and saying so
// is an access failure; reading and deleting find no entry. Started by scripts/test-env.sh
// --no-login-keyring from its ctest entry.
#include <gtest/gtest.h>

#include "keychain/commands.h"
#include "keychain/secret_service.h"

namespace tandrel::keychain {
namespace {

TEST(NoLoginKeyring, SetReportsNoAccessWhileGetAndDeleteFindNothing) {
    REQUIRE_THROWAWAY_STORE();
    auto set = keychain_set("openai", "sk-1");
    ASSERT_FALSE(set);
    testing::expect_no_access(set.error(), "keyring set: ");
    auto got = keychain_get("openai");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, "");
    auto removed = keychain_delete("openai");
    EXPECT_TRUE(removed) << removed.error();
}

}  // namespace
}  // namespace tandrel::keychain
