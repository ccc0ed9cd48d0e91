#include "platform/path_text.h"

#include "common/utf8.h"

namespace tandrel::platform {

std::string path_text(const std::filesystem::path& p) {
    return utf8_lossy(p.native());
}

}  // namespace tandrel::platform
