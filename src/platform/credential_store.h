#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::platform {

// One secret in the OS credential store, addressed by service and account. Only open_entry
// makes one, so every entry that reaches a store is within the store's attribute limits.
class CredentialEntry {
public:
    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }
    // How the store names the entry to the user: account, ".", service.
    std::string target() const { return account_ + "." + service_; }
    // The description the client attaches to the entry.
    std::string comment() const;

private:
    friend Result<CredentialEntry> open_entry(std::string service, std::string account);
    CredentialEntry(std::string service, std::string account)
        : service_(std::move(service)), account_(std::move(account)) {}
    std::string service_;
    std::string account_;
};

// Checks the attribute limits (user first); touches no store.
Result<CredentialEntry> open_entry(std::string service, std::string account);

// Limits of the Windows Credential Manager, enforced on every platform so that the commands
// answer alike everywhere.
inline constexpr std::size_t kUserLimit = 513;
inline constexpr std::size_t kCommentLimit = 256;
inline constexpr std::size_t kTargetLimit = 32767;
inline constexpr std::size_t kTargetAliasLimit = 256;
inline constexpr std::size_t kPasswordLimit = 2560;  // bytes of the UTF-16 form

// The client's error texts.
inline constexpr std::string_view kNoEntryText = "No matching entry found in secure storage";
inline constexpr std::string_view kBadEncodingText = "Password cannot be UTF-8 encoded";
std::string too_long_text(std::string_view attribute, std::size_t limit);
std::string invalid_attribute_text(std::string_view attribute, std::string_view reason);
// The store cannot be reached, or is locked.
std::string no_access_text(std::string_view store_message);
// Any other refusal of the store.
std::string store_failure_text(std::string_view store_message);

// A credential store backend. The public calls do the shared checks; a missing entry is a
// value (nullopt, false), never an error, so callers can tell it apart from every failure.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    Result<std::optional<std::string>> read(const CredentialEntry& entry);
    // Creates the entry or replaces its secret.
    Status write(const CredentialEntry& entry, std::string_view secret);
    // false when there was no entry.
    Result<bool> remove(const CredentialEntry& entry);

protected:
    // The stored secret as UTF-8 bytes (checked by read), or nullopt for no entry.
    virtual Result<std::optional<std::string>> read_impl(const CredentialEntry& entry) = 0;
    virtual Status write_impl(const CredentialEntry& entry, std::string_view secret) = 0;
    virtual Result<bool> remove_impl(const CredentialEntry& entry) = 0;
};

// The store of this platform (the Secret Service on Linux). Lives as long as the process.
CredentialStore& system_credential_store();

}  // namespace tandrel::platform
