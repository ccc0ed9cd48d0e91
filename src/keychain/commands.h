#pragma once

#include <string>

#include "common/result.h"

namespace tandrel::platform {
class CredentialStore;
}

namespace tandrel::keychain {

// Every entry of these commands lives under this service; the account is the provider text.
inline constexpr const char* kService = "Tandrel";

// Synchronous command bodies on the OS credential store, service "Tandrel".
Result<std::string> keychain_get(const std::string& provider);
Status keychain_set(const std::string& provider, const std::string& key);
Status keychain_delete(const std::string& provider);

// The same bodies on a given store.
Result<std::string> keychain_get(platform::CredentialStore& store, const std::string& provider);
Status keychain_set(platform::CredentialStore& store, const std::string& provider,
                    const std::string& key);
Status keychain_delete(platform::CredentialStore& store, const std::string& provider);

}  // namespace tandrel::keychain
