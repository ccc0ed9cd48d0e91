/*
 * Finds the clipboard token in a URL, calls the given reader at most once, and replaces every
 * occurrence of the token with the percent-encoded text.
 */
#include "actions/clipboard_url.h"

#include "actions/escapes.h"
#include "actions/scripts.h"

namespace tandrel::actions {

Result<std::string> substitute_clipboard(
    std::string_view url, const std::function<Result<std::string>()>& read_clipboard) {
    constexpr std::string_view kToken = "%CLIPBOARD%";
    // When the URL has no token, it is returned unchanged and the reader is never called.
    if (url.find(kToken) == std::string_view::npos) return std::string(url);
    auto clip = read_clipboard();
    if (!clip) return clip;
    return replace_all(url, kToken, percent_encode_clipboard(*clip));
}

}  // namespace tandrel::actions
