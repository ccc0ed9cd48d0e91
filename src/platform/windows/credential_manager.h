#pragma once

#include <string>

namespace tandrel::platform {

// The client's text for a Windows error of a Credential Manager call (ERROR_NOT_FOUND means
// no entry; read and delete absorb it before they get here).
std::string credential_error_text(unsigned long code);

}  // namespace tandrel::platform
