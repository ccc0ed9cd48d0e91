#pragma once

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <string>
#include <string_view>

#include "keychain/support.h"

namespace tandrel::keychain::testing {

// Every Secret Service item of the service "Tandrel" for this account, locked ones included;
// free with g_list_free_full(items, g_object_unref).
inline GList* find_items(const std::string& account, GError** error) {
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>("Tandrel"));
    g_hash_table_insert(attrs, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    GList* items =
        secret_service_search_sync(nullptr, nullptr, attrs, SECRET_SEARCH_ALL, nullptr, error);
    g_hash_table_unref(attrs);
    return items;
}

// error is "{prefix}Couldn't access platform secure storage: {the store's own message}".
inline void expect_no_access(const std::string& error, std::string_view prefix) {
    const std::string head = std::string(prefix) + "Couldn't access platform secure storage: ";
    EXPECT_EQ(error.rfind(head, 0), 0u) << error;
    EXPECT_GT(error.size(), head.size()) << "the store's own message is missing";
}

}  // namespace tandrel::keychain::testing
