// The credential store on Linux: the freedesktop Secret Service, reached through libsecret.
// One item per entry in the default collection, found by its service and account attributes.
#include <libsecret/secret.h>

#include <memory>
#include <string_view>

#include "platform/credential_store.h"

namespace tandrel::platform {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct TableFree {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ItemsFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct ValueFree {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using TablePtr = std::unique_ptr<GHashTable, TableFree>;
using ItemsPtr = std::unique_ptr<GList, ItemsFree>;
using ValuePtr = std::unique_ptr<SecretValue, ValueFree>;

// Matched on the attributes alone, so an item of another program with the same service and
// account is the same entry, as a credential of the same target name is on Windows.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema x{};
        x.name = "org.tandrel.Credential";
        x.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        x.attributes[0].name = "service";
        x.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        x.attributes[1].name = "account";
        x.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return x;
    }();
    return &s;
}

TablePtr attributes(const CredentialEntry& entry) {
    // The table borrows the strings: it must not outlive entry.
    GHashTable* t = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(t, const_cast<char*>("service"),
                        const_cast<char*>(entry.service().c_str()));
    g_hash_table_insert(t, const_cast<char*>("account"),
                        const_cast<char*>(entry.account().c_str()));
    return TablePtr(t);
}

// No bus, no Secret Service on it, a dismissed prompt, a locked collection or no default
// collection (no keyring made for this session): the store is out of reach. Everything else
// is a refusal of the store itself.
bool out_of_reach(const GError* e) {
    if (e->domain == G_IO_ERROR) return true;
    if (e->domain == SECRET_ERROR) {
        return e->code == SECRET_ERROR_IS_LOCKED || e->code == SECRET_ERROR_NO_SUCH_OBJECT;
    }
    if (e->domain != G_DBUS_ERROR) return false;
    switch (e->code) {
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_UNKNOWN_METHOD:  // what a missing collection gives
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return true;
        default:
            return false;
    }
}

Error store_error(GError* raw) {
    ErrorPtr e(raw);
    if (g_dbus_error_is_remote_error(e.get())) g_dbus_error_strip_remote_error(e.get());
    std::string message = e->message ? e->message : "unknown error";
    return err(out_of_reach(e.get()) ? no_access_text(message) : store_failure_text(message));
}

Result<ItemsPtr> search(const CredentialEntry& entry, int flags) {
    GError* error = nullptr;
    ItemsPtr items(secret_service_search_sync(nullptr, schema(), attributes(entry).get(),
                                              static_cast<SecretSearchFlags>(flags), nullptr,
                                              &error));
    if (error) return store_error(error);
    return items;
}

// A locked item is not a missing one: calling it missing would let get answer "" and delete
// answer success while the secret stays.
Error locked_error() {
    return err(no_access_text("the entry is locked"));
}

bool written_by_us(SecretItem* item) {
    gchar* name = secret_item_get_schema_name(item);
    bool ours = name && std::string_view(name) == schema()->name;
    g_free(name);
    return ours;
}

Status delete_item(SecretItem* item) {
    GError* error = nullptr;
    secret_item_delete_sync(item, nullptr, &error);
    if (error) return store_error(error);
    return {};
}

class SecretServiceStore : public CredentialStore {
protected:
    Result<std::optional<std::string>> read_impl(const CredentialEntry& entry) override {
        auto items =
            search(entry, SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        if (!items) return std::move(items).take_error();
        bool locked = false;
        for (GList* l = items->get(); l; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            ValuePtr value(secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item));
            if (!value) {
                locked = true;
                continue;
            }
            gsize size = 0;
            const gchar* bytes = secret_value_get(value.get(), &size);
            return std::optional<std::string>(std::string(bytes, size));
        }
        if (locked) return locked_error();
        return std::optional<std::string>();
    }

    Status write_impl(const CredentialEntry& entry, std::string_view secret) override {
        // Stored with its length, so a NUL inside the secret is kept like any other character.
        ValuePtr value(
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
        GError* error = nullptr;
        secret_password_storev_binary_sync(schema(), attributes(entry).get(),
                                           SECRET_COLLECTION_DEFAULT, entry.target().c_str(),
                                           value.get(), nullptr, &error);
        if (error) return store_error(error);
        // Ours replaces an item of the same entry left by another program; kept, it could be
        // the one read back instead of the secret just written.
        auto items = search(entry, SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
        if (!items) return std::move(items).take_error();
        for (GList* l = items->get(); l; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            if (written_by_us(item)) continue;
            if (auto deleted = delete_item(item); !deleted) return deleted;
        }
        return {};
    }

    Result<bool> remove_impl(const CredentialEntry& entry) override {
        auto items = search(entry, SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
        if (!items) return std::move(items).take_error();
        for (GList* l = items->get(); l; l = l->next) {
            if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) return locked_error();
        }
        for (GList* l = items->get(); l; l = l->next) {
            if (auto deleted = delete_item(static_cast<SecretItem*>(l->data)); !deleted) {
                return std::move(deleted).take_error();
            }
        }
        return items->get() != nullptr;
    }
};

}  // namespace

CredentialStore& system_credential_store() {
    static SecretServiceStore store;
    return store;
}

}  // namespace tandrel::platform
