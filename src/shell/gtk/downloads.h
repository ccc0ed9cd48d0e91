#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace tandrel::shell::gtk {

// The host needs no downloads, and a download from any document (a foreign frame's among
// them) could write, replace or remove the user's files. A response the view would not show
// is ignored; a download that starts anyway ends before it has a destination.
void refuse_downloads(WebKitWebView* view);

// Whether a Content-Disposition value asks for an attachment, as WebKit reads it.
bool is_attachment(std::string_view content_disposition);

}  // namespace tandrel::shell::gtk
