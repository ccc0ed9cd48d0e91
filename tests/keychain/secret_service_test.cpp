// The commands against a real Secret Service (the throwaway one of scripts/test-env.sh).
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "keychain/commands.h"
#include "keychain/secret_service.h"
#include "platform/credential_store.h"

namespace tandrel::keychain {
namespace {

using testing::repeat;

// ctest runs cases in parallel processes against one keyring: every case uses its own accounts,
// made unique per process.
class SecretServiceStore : public testing::StoreTest {
protected:
    std::string account(const std::string& name) {
        return StoreTest::account(name + "-" + std::to_string(getpid()));
    }
};

TEST_F(SecretServiceStore, EmptySecretIsAnEntryNotAMissingOne) {
    const auto a = account("empty");
    ASSERT_TRUE(keychain_set(a, ""));
    auto entry = platform::open_entry(kService, a);
    ASSERT_TRUE(entry);
    auto read = platform::system_credential_store().read(*entry);
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->has_value()) << "an empty secret read back as no entry";
    EXPECT_EQ(**read, "");
    EXPECT_EQ(get(a), "");
}

TEST_F(SecretServiceStore, SecretsRoundTripByteForByte) {
    const std::string secrets[] = {
        "sk-ant-api03-abc",
        "\xF0\x9F\x94\x91 key \xF0\x90\x8D\x88 \xE2\x82\xAC",  // outside the BMP, and inside
        std::string("before\0after", 12),                      // a NUL must not cut it short
        "  spaced\ttabbed\nlines  ",
        std::string(1280, 'k'),
        repeat("\xF0\x9F\x98\x80", 640),  // 1280 units as surrogate pairs
    };
    const auto a = account("roundtrip");
    for (const auto& s : secrets) {
        ASSERT_TRUE(keychain_set(a, s));
        EXPECT_EQ(get(a), s);
    }
}

// Another program's item for the same service and account is the same entry: it is read,
// replaced by a write (not shadowed by a second item) and deleted.
TEST_F(SecretServiceStore, ItemOfAnotherProgramIsTheSameEntry) {
    const auto a = account("foreign");
    SecretSchema other{};
    other.name = "org.example.Other";
    other.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    other.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    other.attributes[2] = {"extra", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError* error = nullptr;
    secret_password_store_sync(&other, SECRET_COLLECTION_DEFAULT, "other", "theirs", nullptr,
                               &error, "service", "Tandrel", "account", a.c_str(), "extra", "1",
                               nullptr);
    ASSERT_EQ(error, nullptr) << error->message;

    EXPECT_EQ(get(a), "theirs");
    ASSERT_TRUE(keychain_set(a, "ours"));
    EXPECT_EQ(get(a), "ours");
    ASSERT_TRUE(keychain_delete(a));
    EXPECT_EQ(get(a), "");

    secret_password_store_sync(&other, SECRET_COLLECTION_DEFAULT, "other", "theirs", nullptr,
                               &error, "service", "Tandrel", "account", a.c_str(), "extra", "1",
                               nullptr);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_TRUE(keychain_delete(a));
    EXPECT_EQ(get(a), "");
}

// The item as other Secret Service clients see it: labelled with the target name, keyed by
// service and account, in the default collection.
TEST_F(SecretServiceStore, ItemIsLabelledAndFiledInTheDefaultCollection) {
    const auto a = account("shape");
    ASSERT_TRUE(keychain_set(a, "k"));

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(collection, nullptr);
    const std::string collection_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    g_object_unref(collection);

    GList* items = testing::find_items(a, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_EQ(g_list_length(items), 1u);
    auto* item = static_cast<SecretItem*>(items->data);
    gchar* label = secret_item_get_label(item);
    EXPECT_STREQ(label, (a + ".Tandrel").c_str());
    g_free(label);
    const std::string item_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    EXPECT_EQ(item_path.rfind(collection_path + "/", 0), 0u) << item_path;
    GHashTable* stored = secret_item_get_attributes(item);
    for (auto [key, value] : {std::pair{"service", "Tandrel"}, std::pair{"account", a.c_str()}}) {
        EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored, key)), value) << key;
    }
    g_hash_table_unref(stored);
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
}

}  // namespace
}  // namespace tandrel::keychain
