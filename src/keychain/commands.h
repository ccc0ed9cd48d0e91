#pragma once

#include <string>

#include "common/result.h"

namespace tandrel::keychain {

// Synchronous command bodies on the OS credential store, service "Tandrel".
Result<std::string> keychain_get(const std::string& provider);
Status keychain_set(const std::string& provider, const std::string& key);
Status keychain_delete(const std::string& provider);

}  // namespace tandrel::keychain
