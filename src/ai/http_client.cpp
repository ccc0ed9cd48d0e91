#include "ai/http_client.h"

#include <algorithm>
#include <cctype>

#include "ai/http_transfer.h"
#include "ai/http_url.h"
#include "common/utf8.h"

namespace tandrel::ai {
namespace {

constexpr int kMaxRedirects = 10;

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return same_name(h.name, name); });
}

void drop_header(std::vector<HttpHeader>& headers, std::string_view name) {
    std::erase_if(headers, [&](const HttpHeader& h) { return same_name(h.name, name); });
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request for the next hop of a redirect, as a common client makes it: 303, and 301 or
// 302 after a POST, turn into a GET without a body; credentials never follow to another origin.
Hop next_hop(const Hop& hop, long status, std::string url) {
    Hop next{std::move(url), hop.post, hop.headers};
    if (status == 303 || ((status == 301 || status == 302) && hop.post)) {
        next.post = false;
        drop_header(next.headers, "content-type");
    }
    if (origin_of(next.url) != origin_of(hop.url)) {
        for (auto name : {"authorization", "x-api-key", "cookie", "proxy-authorization"}) {
            drop_header(next.headers, name);
        }
    }
    return next;
}

// The request as it first goes out, or the builder error: nothing is sent for an unusable URL
// or a header value with a forbidden byte.
std::variant<Hop, HttpError> first_hop(const HttpRequest& req) {
    auto url = usable_url(req.url);
    if (auto* e = std::get_if<HttpError>(&url)) return *e;
    Hop hop{std::get<std::string>(std::move(url)), true, req.headers};
    if (!has_header(hop.headers, "content-type")) {
        hop.headers.push_back({"content-type", "application/json"});
    }
    if (!has_header(hop.headers, "accept")) hop.headers.push_back({"accept", "*/*"});
    for (const auto& h : hop.headers) {
        if (!header_value_allowed(h.value)) {
            return HttpError{HttpError::Stage::Request, "builder error"};
        }
    }
    return hop;
}

}  // namespace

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
    for (int redirects = 0;; ++redirects) {
        auto out = transfer(hop, req.body, opts);
        if (auto* e = std::get_if<HttpError>(&out)) return *e;
        auto& reply = std::get<HopReply>(out);
        if (!is_redirect(reply.status) || reply.redirect_url.empty()) {
            return HttpResponse{reply.status, utf8_lossy(reply.body)};
        }
        auto next = usable_url(reply.redirect_url);
        if (redirects == kMaxRedirects || std::holds_alternative<HttpError>(next)) {
            return HttpError{HttpError::Stage::Request,
                             "error following redirect for url (" + shown_url(hop.url) + ")"};
        }
        hop = next_hop(hop, reply.status, std::get<std::string>(std::move(next)));
    }
}

}  // namespace tandrel::ai
