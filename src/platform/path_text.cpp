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

namespace {

// UTF-8 text in the system's path encoding: the bytes themselves, or UTF-16 units where paths
// are wide (Windows), never the ANSI code page.
template <class Char>
std::basic_string<Char> native_of(std::string_view utf8) {
    if constexpr (sizeof(Char) == 1) {
        return std::basic_string<Char>(utf8);
    } else {
        std::basic_string<Char> out;
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const Utf8Char c = decode_utf8(utf8, i);
            i += c.len;
            if (c.cp >= 0x10000) {
                out += static_cast<Char>(0xD800 + ((c.cp - 0x10000) >> 10));
                out += static_cast<Char>(0xDC00 + ((c.cp - 0x10000) & 0x3FF));
            } else {
                out += static_cast<Char>(c.cp);
            }
        }
        return out;
    }
}

}  // namespace

Result<std::filesystem::path> path_from_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return err(kNulInPath);
    return std::filesystem::path(native_of<std::filesystem::path::value_type>(text));
}

}  // namespace tandrel::platform
