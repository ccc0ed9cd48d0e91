/*
 * Sends a JSON POST and follows redirects by hand, one transfer per hop. first_hop checks the URL
 * and headers, turns URL credentials into an authorization header and adds default content-type
 * and accept headers. http_post then loops: wire_hop turns each hop into a platform transfer, the
 * first reply that is not a redirect is returned with its body made valid UTF-8, and next_hop
 * builds the following hop. Error texts show URLs only without their user information.
 */
#include "ai/http_client.h"

#include <algorithm>
#include <cctype>

#include "ai/http_url.h"
#include "common/utf8.h"
#include "platform/http_transfer.h"

namespace tandrel::ai {
namespace {

// Counts redirects already followed, so the eleventh redirect reply fails.
constexpr int kMaxRedirects = 10;

// One request of the chain: where it goes, how, and with which headers (complete, checked).
struct Hop {
    Url url;
    bool post = true;
    std::vector<HttpHeader> headers;
};

// Case-insensitive ASCII comparison of header names; names of different lengths never match.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return same_name(h.name, name); });
}

void drop_header(std::vector<HttpHeader>& headers, std::string_view name) {
    std::erase_if(headers, [&](const HttpHeader& h) { return same_name(h.name, name); });
}

// Only these statuses are followed; any other 3xx is returned as an ordinary response.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request for the next hop of a redirect, as a common client makes it: 303, and 301 or
// 302 after a POST, turn into a GET without a body; credentials never follow to another origin.
Hop next_hop(const Hop& hop, long status, Url url) {
    // Starts from the previous method and headers; user info in the new URL is cleared, so a
    // Location never adds credentials.
    Hop next{std::move(url), hop.post, hop.headers};
    next.url.user_info.clear();
    if (status == 303 || ((status == 301 || status == 302) && hop.post)) {
        next.post = false;
        drop_header(next.headers, "content-type");
    }
    // Scheme, host and port all count, so going from https to http on the same host also drops the
    // credential headers.
    if (next.url.origin() != hop.url.origin()) {
        for (auto name : {"authorization", "x-api-key", "cookie", "proxy-authorization"}) {
            drop_header(next.headers, name);
        }
    }
    return next;
}

// The request as it first goes out, or the builder error: nothing is sent for an unusable URL
// or a header value with a forbidden byte. User information in the URL becomes Basic
// credentials, unless the caller brought its own.
std::variant<Hop, HttpError> first_hop(const HttpRequest& req) {
    auto url = usable_url(req.url);
    if (auto* e = std::get_if<HttpError>(&url)) return *e;
    Hop hop{std::get<Url>(std::move(url)), true, req.headers};
    // A caller's own authorization header, in any letter case, wins over URL user info; the
    // derived one goes first in the list.
    if (!hop.url.user_info.empty() && !has_header(hop.headers, "authorization")) {
        hop.headers.insert(hop.headers.begin(),
                           {"authorization", basic_authorization(hop.url.user_info)});
    }
    // Cleared in both cases so no later step reads credentials from the URL.
    hop.url.user_info.clear();
    if (!has_header(hop.headers, "content-type")) {
        hop.headers.push_back({"content-type", "application/json"});
    }
    if (!has_header(hop.headers, "accept")) hop.headers.push_back({"accept", "*/*"});
    // Checked after the defaults and the Basic value are added, so a forbidden byte in any header
    // stops the request before anything is sent.
    for (const auto& h : hop.headers) {
        if (!header_value_allowed(h.value)) {
            return HttpError{HttpError::Stage::Request, "builder error"};
        }
    }
    return hop;
}

platform::HttpHop wire_hop(const Hop& hop, std::string_view body, const HttpOptions& opts) {
    const bool tls = hop.url.scheme == "https";
    platform::HttpHop out;
    out.host = hop.url.host;
    // An empty port means the scheme default; a stored port has passed parse_authority's check of
    // at most five digits and at most 65535.
    out.port = hop.url.port.empty() ? (tls ? 443 : 80) : std::stoi(hop.url.port);
    out.tls = tls;
    // The target is path plus query; the fragment was already dropped during parsing.
    out.target = hop.url.path + hop.url.query;
    out.url = hop.url.text();
    out.post = hop.post;
    for (const auto& h : hop.headers)
        out.headers.push_back({h.name, h.value});
    // A hop turned into a GET sends no body.
    if (hop.post) out.body = body;
    out.ca_file = opts.ca_file;
    return out;
}

}  // namespace

// Tab is the only control byte allowed, so CR and LF are refused and a value cannot start another
// header line.
bool header_value_allowed(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

HttpOutcome http_post(const HttpRequest& req, const HttpOptions& opts) {
    auto first = first_hop(req);
    if (auto* e = std::get_if<HttpError>(&first)) return *e;
    Hop hop = std::get<Hop>(std::move(first));
    // The loop ends only by returning.
    for (int redirects = 0;; ++redirects) {
        auto out = platform::http_transfer(wire_hop(hop, req.body, opts));
        if (auto* failure = std::get_if<platform::HopFailure>(&out)) {
            // A body cut short is a Body-stage error; every other transfer failure is
            // Request-stage and names the URL as shown.
            if (*failure == platform::HopFailure::BodyCut) {
                return HttpError{HttpError::Stage::Body, "request or response body error"};
            }
            return HttpError{HttpError::Stage::Request,
                             "error sending request for url (" + shown_url(hop.url.text()) + ")"};
        }
        auto& reply = std::get<platform::HopReply>(out);
        // A redirect status without a Location header comes back as it stands.
        if (!is_redirect(reply.status) || reply.location.empty()) {
            return HttpResponse{reply.status, utf8_lossy(reply.body)};
        }
        auto next = resolve_url(hop.url, reply.location);
        if (redirects == kMaxRedirects || !next ||
            std::holds_alternative<HttpError>(usable_url(next->text()))) {
            return HttpError{HttpError::Stage::Request, "error following redirect for url (" +
                                                            shown_url(hop.url.text()) + ")"};
        }
        hop = next_hop(hop, reply.status, *std::move(next));
    }
}

}  // namespace tandrel::ai
