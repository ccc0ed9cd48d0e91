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

Result<std::filesystem::path> path_from_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return err(kNulInPath);
    // Explicitly: a narrow string would go through the ANSI code page on Windows.
#ifdef _WIN32
    return std::filesystem::path(to_wide(text));
#else
    return std::filesystem::path(std::string(text));
#endif
}

}  // namespace tandrel::platform
