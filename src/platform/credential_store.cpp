#include "platform/credential_store.h"

#include <cstdint>

#include <utility>
#include "common/utf8.h"

namespace tandrel::platform {

namespace {

constexpr std::string_view kClientName = "Tandrel credential client";
constexpr std::string_view kClientVersion = "1.0";

Status check_limit(std::string_view attribute, std::size_t size, std::size_t limit) {
    if (size > limit) return err(too_long_text(attribute, limit));
    return {};
}

// The store keeps attributes as NUL-terminated UTF-8: anything else would name another entry.
Status check_text(std::string_view attribute, std::string_view value) {
    if (value.find('\0') != std::string_view::npos) {
        return err(invalid_attribute_text(attribute, "contains a NUL character"));
    }
    if (!utf16_units(value)) return err(invalid_attribute_text(attribute, "not valid UTF-8"));
    return {};
}

}  // namespace

std::string CredentialEntry::comment() const {
    return std::string(kClientName) + " v" + std::string(kClientVersion) + " for service '" +
           service_ + "' and account '" + account_ + "'";
}

Result<CredentialEntry> open_entry(std::string service, std::string account) {
    CredentialEntry entry(std::move(service), std::move(account));
    const std::string target_alias;  // never set by this client
    for (auto status :
         {check_limit("user", entry.account().size(), kUserLimit),
          check_limit("comment", entry.comment().size(), kCommentLimit),
          check_limit("target", entry.target().size(), kTargetLimit),
          check_limit("target alias", target_alias.size(), kTargetAliasLimit),
          check_text("user", entry.account()), check_text("service", entry.service())}) {
        if (!status) return std::move(status).take_error();
    }
    return entry;
}

std::string too_long_text(std::string_view attribute, std::size_t limit) {
    return "Attribute '" + std::string(attribute) + "' is longer than platform limit of " +
           std::to_string(limit) + " chars";
}

std::string invalid_attribute_text(std::string_view attribute, std::string_view reason) {
    return "Attribute " + std::string(attribute) + " is invalid: " + std::string(reason);
}

std::string no_access_text(std::string_view store_message) {
    return "Couldn't access platform secure storage: " + std::string(store_message);
}

std::string store_failure_text(std::string_view store_message) {
    return "Platform secure storage failure: " + std::string(store_message);
}

Result<std::optional<std::string>> CredentialStore::read(const CredentialEntry& entry) {
    auto secret = read_impl(entry);
    if (secret && *secret && !utf16_units(**secret)) return err(std::string(kBadEncodingText));
    return secret;
}

Status CredentialStore::write(const CredentialEntry& entry, std::string_view secret) {
    auto units = utf16_units(secret);
    if (!units) return err(std::string(kBadEncodingText));
    if (auto limit = check_limit("password", *units * 2, kPasswordLimit); !limit) return limit;
    return write_impl(entry, secret);
}

Result<bool> CredentialStore::remove(const CredentialEntry& entry) {
    return remove_impl(entry);
}

}  // namespace tandrel::platform
