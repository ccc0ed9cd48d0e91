/*
 * Reads, writes and deletes one provider's secret in a credential store, with the service set to
 * kService and the account to the provider text. Each command first opens the entry and then makes
 * one store call. A failure comes back as an error whose prefix names the stage: "keyring init: "
 * when opening fails, and "keyring get: ", "keyring set: " or "keyring delete: " when the store
 * call fails. The overloads without a store pass in the one that
 * platform::system_credential_store() returns.
 */
#include "keychain/commands.h"

#include "platform/credential_store.h"

namespace tandrel::keychain {

namespace {

Error prefixed(std::string_view prefix, const std::string& text) {
    return err(std::string(prefix) + text);
}

// The store's texts never hold the secret, so they may travel to the page as they are.
Result<platform::CredentialEntry> open(const std::string& provider) {
    auto entry = platform::open_entry(kService, provider);
    if (!entry) return prefixed("keyring init: ", entry.error());
    return entry;
}

}  // namespace

Result<std::string> keychain_get(platform::CredentialStore& store, const std::string& provider) {
    auto entry = open(provider);
    // An open failure already carries its "keyring init: " prefix, so it is passed on unchanged.
    if (!entry) return std::move(entry).take_error();
    auto secret = store.read(*entry);
    if (!secret) return prefixed("keyring get: ", secret.error());
    // A read that succeeds but finds no entry returns an empty string, the same as an entry that
    // holds an empty secret.
    return secret->value_or(std::string());
}

Status keychain_set(platform::CredentialStore& store, const std::string& provider,
                    const std::string& key) {
    auto entry = open(provider);
    if (!entry) return std::move(entry).take_error();
    auto written = store.write(*entry, key);
    if (!written) return prefixed("keyring set: ", written.error());
    return {};
}

Status keychain_delete(platform::CredentialStore& store, const std::string& provider) {
    auto entry = open(provider);
    if (!entry) return std::move(entry).take_error();
    auto removed = store.remove(*entry);  // nothing to delete counts as deleted
    if (!removed) return prefixed("keyring delete: ", removed.error());
    return {};
}

Result<std::string> keychain_get(const std::string& provider) {
    return keychain_get(platform::system_credential_store(), provider);
}

Status keychain_set(const std::string& provider, const std::string& key) {
    return keychain_set(platform::system_credential_store(), provider, key);
}

Status keychain_delete(const std::string& provider) {
    return keychain_delete(platform::system_credential_store(), provider);
}

}  // namespace tandrel::keychain
