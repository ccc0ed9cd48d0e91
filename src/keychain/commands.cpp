#include "keychain/commands.h"

namespace tandrel::keychain {

Result<std::string> keychain_get(const std::string&) {
    return err("keychain_get is not available yet");
}
Status keychain_set(const std::string&, const std::string&) {
    return err("keychain_set is not available yet");
}
Status keychain_delete(const std::string&) { return err("keychain_delete is not available yet"); }

}  // namespace tandrel::keychain
