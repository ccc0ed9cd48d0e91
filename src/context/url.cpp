#include "context/url.h"

#include <algorithm>
#include <cctype>

namespace tandrel::context {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool valid_scheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

// Letters, digits and the few marks a host name, an IPv4 or a bracketed IPv6 address uses.
bool valid_host(std::string_view h) {
    // An empty host passes this check; parse_url decides whether empty is allowed.
    return std::all_of(h.begin(), h.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("-._~%[]:").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

Result<std::optional<std::uint16_t>> parse_port(std::string_view s, std::string_view text) {
    // An empty port, whether from "host:" or from no colon at all, means no port, not an error.
    if (s.empty()) return std::optional<std::uint16_t>{};
    // More than five digits is refused before stoul, so the conversion cannot overflow; five-digit
    // values above 65535, such as 70000, fail next.
    if (s.size() > 5 ||
        !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return err("invalid port in url " + std::string(text));
    }
    unsigned long v = std::stoul(std::string(s));
    if (v > 65535) return err("invalid port in url " + std::string(text));
    return std::optional<std::uint16_t>(static_cast<std::uint16_t>(v));
}

// Splits "host[:port]" (host may be "[v6]") into url.host and url.port.
Status parse_host_port(std::string_view hp, std::string_view text, Url& url) {
    std::string_view host = hp;
    std::string_view port;
    if (hp.starts_with('[')) {
        auto close = hp.find(']');
        if (close == std::string_view::npos) return err("invalid host in url " + std::string(text));
        host = hp.substr(0, close + 1);
        std::string_view rest = hp.substr(close + 1);
        // After "]" only ":port" may follow, so "[::1]x" fails.
        if (!rest.empty() && rest[0] != ':') return err("invalid host in url " + std::string(text));
        if (!rest.empty()) port = rest.substr(1);
    } else if (auto colon = hp.rfind(':'); colon != std::string_view::npos) {
        host = hp.substr(0, colon);
        port = hp.substr(colon + 1);
    }
    if (!valid_host(host)) return err("invalid host in url " + std::string(text));
    auto p = parse_port(port, text);
    if (!p) return std::move(p).take_error();
    url.host = lower(host);
    url.port = *p;
    return {};
}

// Cuts "#fragment" and "?query" off the tail into url.
std::string_view take_query_fragment(std::string_view rest, Url& url) {
    // The fragment is cut first because "#" ends the query. In "a?b#c?d" the query is "b" and the
    // fragment is "c?d".
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        url.query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    return rest;
}

}  // namespace

std::optional<std::uint16_t> Url::effective_port() const {
    if (port) return port;
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

std::string Url::to_string() const {
    std::string out = scheme + ":";
    if (!host.empty() || is_special(scheme)) out += "//" + host;
    if (port) out += ":" + std::to_string(*port);
    out += path;
    if (!query.empty()) out += "?" + query;
    if (!fragment.empty()) out += "#" + fragment;
    return out;
}

Result<Url> parse_url(std::string_view text) {
    // Text with no valid scheme before its first colon is taken as relative and refused. For
    // example, "/x:y" fails because its scheme would start with "/".
    auto colon = text.find(':');
    if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) {
        return err("relative url without a base: " + std::string(text));
    }
    Url url;
    url.scheme = lower(text.substr(0, colon));
    std::string_view rest = take_query_fragment(text.substr(colon + 1), url);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Browsers end a web URL's authority at a backslash too; so must we, or a page could
        // hide its real host behind "\@".
        auto end = rest.find_first_of(is_special(url.scheme) ? "/\\" : "/");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            authority = authority.substr(at + 1);
        }
        auto st = parse_host_port(authority, text, url);
        if (!st) return std::move(st).take_error();
        if (url.host.empty() && url.scheme != "file") {
            return err("empty host in url " + std::string(text));
        }
    } else if (is_special(url.scheme)) {
        return err("empty host in url " + std::string(text));
    }
    url.path = rest;
    if (url.path.empty() && is_special(url.scheme)) url.path = "/";
    return url;
}

bool same_origin(const Url& a, const Url& b) {
    return a.scheme == b.scheme && a.host == b.host && a.effective_port() == b.effective_port();
}

}  // namespace tandrel::context
