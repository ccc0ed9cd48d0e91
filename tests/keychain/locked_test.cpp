// A locked collection is out of reach, not empty: get and delete must not answer "" and null
// while the secret stays. Runs in a keyring session of its own (locking cannot be undone here:
// unlocking needs a prompt), started by scripts/test-env.sh from its ctest entry.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <string>

#include "keychain/commands.h"
#include "keychain/secret_service.h"

namespace tandrel::keychain {
namespace {

void lock_default_collection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    GList* objects = g_list_append(nullptr, collection);
    secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(error, nullptr) << error->message;
}

TEST(LockedStore, EveryCommandReportsNoAccessAndTheSecretStays) {
    REQUIRE_THROWAWAY_STORE();
    ASSERT_TRUE(keychain_set("openai", "sk-kept"));
    lock_default_collection();

    auto got = keychain_get("openai");
    ASSERT_FALSE(got) << "read as '" << *got << "'";
    testing::expect_no_access(got.error(), "keyring get: ");
    auto set = keychain_set("openai", "sk-new");
    ASSERT_FALSE(set);
    testing::expect_no_access(set.error(), "keyring set: ");
    auto removed = keychain_delete("openai");
    ASSERT_FALSE(removed);
    testing::expect_no_access(removed.error(), "keyring delete: ");

    GError* error = nullptr;
    GList* items = testing::find_items("openai", &error);
    ASSERT_EQ(error, nullptr) << error->message;
    EXPECT_EQ(g_list_length(items), 1u) << "the locked entry was deleted";
    g_list_free_full(items, g_object_unref);
}

}  // namespace
}  // namespace tandrel::keychain
