/*
 * Keeps the web view from saving any files. Responses the view can render are shown, and others
 * are ignored at the policy step. A download that starts anyway is cancelled at once, and its
 * destination signal is answered so WebKit never chooses a file. is_attachment holds the
 * Content-Disposition rule that the policy step uses.
 */
#include "shell/gtk/downloads.h"

namespace tandrel::shell::gtk {

namespace {

bool shown_in_the_view(WebKitResponsePolicyDecision* decision) {
    // A MIME type WebKit cannot render would turn into a download, so it is refused here whatever
    // the headers say.
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return false;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // No Content-Disposition header, or any value other than attachment (such as inline), lets the
    // view show the response.
    return !disposition || !is_attachment(disposition);
}

// Every other decision keeps WebKit's own answer.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // Returning FALSE leaves navigation and new-window decisions to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (shown_in_the_view(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// Handled, so WebKit's default never picks a file.
gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    // Cancelled as soon as it is seen; the destination handler above also catches a download that
    // reaches that point anyway.
    webkit_download_cancel(download);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

void refuse_downloads(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(webkit_web_view_get_context(view), "download-started",
                     G_CALLBACK(on_download_started), nullptr);
}

bool is_attachment(std::string_view value) {
    // Only the type before the first ';' counts: "Attachment; filename=a.txt" becomes
    // "Attachment".
    value = value.substr(0, value.find(';'));
    while (!value.empty() && is_space(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && is_space(value.back()))
        value.remove_suffix(1);
    constexpr std::string_view kAttachment = "attachment";
    // An exact, case-insensitive match after trimming, so "attachments" fails on length and "
    // ATTACHMENT " passes.
    if (value.size() != kAttachment.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (g_ascii_tolower(value[i]) != kAttachment[i]) return false;
    }
    return true;
}

}  // namespace tandrel::shell::gtk
