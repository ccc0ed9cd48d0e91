/*
 * Turns a path into UTF-8 text, converting from UTF-16 on Windows and from the native bytes
 * elsewhere.
 */
#include "platform/path_text.h"

#include "common/utf8.h"
#ifdef _WIN32
#include "platform/windows/wide.h"
#endif

namespace tandrel::platform {

std::string path_text(const std::filesystem::path& p) {
#ifdef _WIN32
    return from_wide(p.native());
#else
    return utf8_lossy(p.native());
#endif
}

}  // namespace tandrel::platform
