#include "platform/credential_store.h"

#include <cstdint>
#include <utility>

namespace tandrel::platform {

namespace {

constexpr std::string_view kClientName = "Tandrel credential client";
constexpr std::string_view kClientVersion = "1.0";

// Length of the UTF-8 sequence led by b, 0 for a byte that cannot lead one.
std::size_t sequence_length(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The code point of a well-formed sequence, or nullopt (overlong, surrogate, past U+10FFFF).
std::optional<std::uint32_t> decode(std::string_view s, std::size_t len) {
    static constexpr std::uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    std::uint32_t cp = static_cast<unsigned char>(s[0]) & kLeadMask[len];
    for (std::size_t i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    return cp;
}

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

std::optional<std::size_t> utf16_units(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = sequence_length(static_cast<unsigned char>(utf8[i]));
        if (len == 0 || utf8.size() - i < len) return std::nullopt;
        auto cp = decode(utf8.substr(i, len), len);
        if (!cp) return std::nullopt;
        units += *cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return units;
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
