/*
 * Carries out one HTTP hop over WinHTTP, building a fresh session, connection and request on each
 * call, all closed on every return. The user's proxy settings are read first and split into a
 * session-wide fixed proxy and a per-URL lookup. Redirects, cookies, logons and kept-alive
 * connections are switched off on each request. The status, the Location header and the body are
 * then collected. Any failure before a status is read gives NoReply, and a body shorter than its
 * Content-Length gives BodyCut.
 */
#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <optional>

#include "platform/http_transfer.h"
#include "platform/windows/wide.h"

namespace tandrel::platform {
namespace {

// unique_ptr calls this only for a non-null pointer, so a failed open that gave null is never
// passed to WinHttpCloseHandle.
struct HandleCloser {
    void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Header lines as UTF-16 text: WinHTTP sends them as UTF-8 again, so UTF-8 values arrive as
// they were given.
std::wstring header_block(const std::vector<HttpField>& headers) {
    // A field with an empty value becomes "X-A:\r\n" with no space; {"Accept","text/plain"}
    // becomes "Accept: text/plain\r\n". No headers give an empty block, which http_transfer skips.
    std::string block;
    for (const auto& h : headers)
        block += h.name + ":" + (h.value.empty() ? "" : " " + h.value) + "\r\n";
    return to_wide(block);
}

// The proxy settings of the user, as the system's own browser would use them.
struct UserProxy {
    std::wstring named;   // "" for none
    std::wstring bypass;  // with `named`
    // True when discovery is on or a script URL is set; the lookup then happens per request in
    // choose_proxy.
    bool automatic = false;
    std::wstring script_url;  // "" when the proxy is discovered
};

// If the settings cannot be read, the defaults stand: no named proxy and no lookup.
UserProxy user_proxy() {
    UserProxy p;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&ie)) return p;
    if (ie.lpszProxy != nullptr) p.named = ie.lpszProxy;
    if (ie.lpszProxyBypass != nullptr) p.bypass = ie.lpszProxyBypass;
    if (ie.lpszAutoConfigUrl != nullptr) p.script_url = ie.lpszAutoConfigUrl;
    p.automatic = ie.fAutoDetect || !p.script_url.empty();
    // The system allocates these strings, and they must be released with GlobalFree once copied.
    for (LPWSTR s : {ie.lpszProxy, ie.lpszProxyBypass, ie.lpszAutoConfigUrl}) {
        if (s != nullptr) GlobalFree(s);
    }
    return p;
}

Handle open_session(const UserProxy& proxy) {
    // The named proxy is fixed on the session only when no lookup applies. With "p:8080" and
    // discovery on, the session starts direct and choose_proxy decides per URL, falling back to
    // "p:8080".
    const bool named = !proxy.named.empty() && !proxy.automatic;
    // No user agent: the request carries none, as with the other backend.
    HINTERNET s = WinHttpOpen(
        nullptr, named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
        named ? proxy.named.c_str() : WINHTTP_NO_PROXY_NAME,
        named && !proxy.bypass.empty() ? proxy.bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, 0);
    if (s == nullptr) return nullptr;
    // Zero means no limit for each phase. A failure here is ignored and leaves the defaults in
    // place.
    WinHttpSetTimeouts(s, 0, 0, 0, 0);  // no time-out anywhere: a model may think for long
    return Handle(s);
}

bool loopback(std::string_view host) {
    return host == "localhost" || host == "[::1]" || host.substr(0, 4) == "127.";
}

// A proxy script or discovery applies per URL; this machine itself is never behind a proxy.
void choose_proxy(HINTERNET session, HINTERNET request, const UserProxy& proxy,
                  const HttpHop& hop) {
    if (loopback(hop.host)) {
        WINHTTP_PROXY_INFO direct{WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr};
        WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &direct, sizeof direct);
        return;
    }
    // Without a lookup, the session's named proxy or direct access stands unchanged.
    if (!proxy.automatic) return;
    const std::wstring url = to_wide(hop.url);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (proxy.script_url.empty()) {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = proxy.script_url.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
        WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
    } else if (!proxy.named.empty()) {
        WINHTTP_PROXY_INFO fixed{WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                 const_cast<LPWSTR>(proxy.named.c_str()),
                                 const_cast<LPWSTR>(proxy.bypass.c_str())};
        WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &fixed, sizeof fixed);
    }
    // info starts zeroed, so these are non-null only when the lookup filled them.
    if (info.lpszProxy != nullptr) GlobalFree(info.lpszProxy);
    if (info.lpszProxyBypass != nullptr) GlobalFree(info.lpszProxyBypass);
}

// Our own loop follows redirects (it strips credentials across origins); cookies, automatic
// logons and kept-alive connections are not ours either.
void plain_request(HINTERNET request) {
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES |
                     WINHTTP_DISABLE_AUTHENTICATION | WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size in bytes. A missing header fails
    // with another error, which gives nullopt.
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring out(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, out.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    // The successful call reports the length without the terminating null, so the string is
    // trimmed to that.
    out.resize(size / sizeof(wchar_t));
    return out;
}

// Reads to the end; a body shorter than its announced length was cut off (replies that never
// carry a body announce what a GET would have had).
bool read_body(HINTERNET request, long status, std::string& body) {
    while (true) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) return false;
        if (available == 0) break;
        const std::size_t at = body.size();
        // The body grows by what is announced and then shrinks back to what was actually read.
        body.resize(at + available);
        DWORD read = 0;
        if (!WinHttpReadData(request, body.data() + at, available, &read)) return false;
        body.resize(at + read);
        if (read == 0) break;
    }
    // Informational replies, 204 and 304 carry no body, so no length check applies. For other
    // replies, a Content-Length of 100 with 60 bytes read gives false. A reply without the header,
    // as when chunked, passes.
    if (status < 200 || status == 204 || status == 304) return true;
    DWORD length = 0;
    DWORD size = sizeof length;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
        return body.size() >= length;
    }
    return true;
}

}  // namespace

std::variant<HopReply, HopFailure> http_transfer(const HttpHop& hop) {
    const UserProxy proxy = user_proxy();
    Handle session = open_session(proxy);
    if (!session) return HopFailure::NoReply;
    std::wstring host = to_wide(hop.host);
    // WinHTTP takes an IPv6 host without brackets, so "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == L'[') host = host.substr(1, host.size() - 2);
    Handle connection(
        WinHttpConnect(session.get(), host.c_str(), static_cast<INTERNET_PORT>(hop.port), 0));
    if (!connection) return HopFailure::NoReply;
    Handle request(WinHttpOpenRequest(
        connection.get(), hop.post ? L"POST" : L"GET", to_wide(hop.target).c_str(), nullptr,
        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, hop.tls ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return HopFailure::NoReply;
    plain_request(request.get());
    choose_proxy(session.get(), request.get(), proxy, hop);

    const std::wstring headers = header_block(hop.headers);
    // A length of -1 tells WinHTTP that the block ends at its terminating null.
    if (!headers.empty() &&
        !WinHttpAddRequestHeaders(request.get(), headers.c_str(), static_cast<DWORD>(-1L),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
        return HopFailure::NoReply;
    }
    const auto length = static_cast<DWORD>(hop.body.size());
    // The same length is given as both the optional data and the total, so the whole body goes out
    // with the send call.
    void* body = length == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(hop.body.data());
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, length, length,
                            0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        return HopFailure::NoReply;
    }
    HopReply reply;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return HopFailure::NoReply;
    }
    reply.status = static_cast<long>(status);
    // A missing Location leaves reply.location untouched.
    if (auto location = query_text(request.get(), WINHTTP_QUERY_LOCATION)) {
        reply.location = from_wide(*location);
    }
    if (!read_body(request.get(), reply.status, reply.body)) return HopFailure::BodyCut;
    return reply;
}

}  // namespace tandrel::platform
