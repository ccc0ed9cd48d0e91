#pragma once

#include <string>
#include <variant>
#include <vector>

namespace tandrel::ai {

struct HttpHeader {
    std::string name;
    std::string value;
};

// One POST with a JSON body. Headers go out in the order given; `content-type` and
// `accept: */*` are added after them unless already present.
struct HttpRequest {
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
};

struct HttpResponse {
    long status = 0;
    std::string body;  // UTF-8; invalid sequences already replaced by U+FFFD
};

// Where a request failed: before a response head arrived, or while its body was read.
struct HttpError {
    enum class Stage { Request, Body };
    Stage stage = Stage::Request;
    std::string text;  // short kind text, maybe with " for url (...)"; never the cause
};

// Client settings. The default trusts the system's root certificates; tests name a CA file
// (honoured where the transfer runs on libcurl; on Windows trust is the certificate stores').
struct HttpOptions {
    std::string ca_file;
};

using HttpOutcome = std::variant<HttpResponse, HttpError>;

// Sends one request on a fresh client and connection and reads the whole reply. No time-out,
// no retry; proxies are the user's (the usual environment variables on Linux, the system's
// settings on Windows). A user name and password in the URL go out as Basic credentials and
// never appear in a text. Up to 10 redirects are followed: 303, and 301 or 302 after a POST,
// continue as a GET without a body, and credential headers (authorization, x-api-key, cookie)
// are dropped once the origin changes.
HttpOutcome http_post(const HttpRequest& req, const HttpOptions& opts = {});

// A header value may hold tab and bytes from 0x20 up, except 0x7F.
bool header_value_allowed(std::string_view value);

}  // namespace tandrel::ai
