/*
 * Parses, normalises and resolves absolute URLs for the HTTP client, and prepares their
 * credentials for sending and their text for showing. parse_url checks characters and scheme,
 * splits off the authority through parse_authority, then takes the path and query with dot
 * segments removed. resolve_url merges a redirect's Location into a base URL in the same way.
 * usable_url narrows parsed URLs to http and https with a host, shown_url hides user information,
 * and basic_authorization percent-decodes that information and base64-encodes it into a header
 * value.
 */
#include "ai/http_url.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace tandrel::ai {
namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// Only http and https have a default, so a port on any other scheme is kept as written.
std::string_view default_port(std::string_view scheme) {
    return scheme == "http" ? "80" : scheme == "https" ? "443" : "";
}

// The first character must be a letter, the rest letters, digits, '+', '-' or '.'; for example,
// "git+ssh" passes and "1http" fails.
bool scheme_char(char c, bool first) {
    const bool alpha = std::isalpha(static_cast<unsigned char>(c)) != 0;
    if (first) return alpha;
    return alpha || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' ||
           c == '.';
}

// Blanks, control bytes and DEL never stand in a URL sent out.
bool clean(std::string_view s) {
    // The space 0x20 counts too, so a URL with an unencoded blank is refused whole.
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

// "." and ".." segments resolved, as a reference is merged with its base.
std::string without_dot_segments(std::string_view path) {
    // Worked example: "/a/b/../c/." keeps a, then b, pops b at "..", keeps c and skips the final
    // ".", giving "/a/c/". Empty segments are kept, so "/a//b" stays as it is.
    std::vector<std::string_view> kept;
    const bool absolute = !path.empty() && path.front() == '/';
    if (absolute) path.remove_prefix(1);
    bool ends_in_dir = false;
    while (true) {
        const auto slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        // Recomputed on each pass, so only a final "." or ".." leaves a trailing slash; a ".."
        // above the root is simply dropped.
        ends_in_dir = slash == std::string_view::npos && (seg == "." || seg == "..");
        if (seg == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (seg != ".") {
            kept.push_back(seg);
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    // With nothing kept, as for "/..", the result stays "/" without a second slash.
    if (ends_in_dir && !kept.empty()) out += '/';
    return out;
}

bool parse_authority(std::string_view auth, Url& u) {
    // The last '@' splits user info from host, so a password holding an unencoded '@' stays whole
    // in user_info.
    const auto at = auth.rfind('@');
    if (at != std::string_view::npos) {
        u.user_info = std::string(auth.substr(0, at));
        auth.remove_prefix(at + 1);
    }
    std::string_view port;
    // A bracketed IPv6 host keeps its brackets, and only ':' or nothing may follow the ']'.
    if (!auth.empty() && auth.front() == '[') {
        const auto close = auth.find(']');
        if (close == std::string_view::npos) return false;
        u.host = lowered(auth.substr(0, close + 1));
        auth.remove_prefix(close + 1);
        if (!auth.empty() && auth.front() != ':') return false;
        port = auth.empty() ? auth : auth.substr(1);
    } else {
        // Otherwise the first ':' starts the port; any further colons land in the port text and
        // fail the digit check.
        const auto colon = auth.find(':');
        u.host = lowered(auth.substr(0, colon));
        if (colon != std::string_view::npos) port = auth.substr(colon + 1);
    }
    // At most five decimal digits, then at most 65535. The number round trip normalises leading
    // zeros: ":0080" on http becomes "80" and is then cleared as the default. An empty port after
    // "host:" passes and stays empty.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return false;
    }
    if (!port.empty()) {
        const unsigned long n = std::stoul(std::string(port));
        if (n > 65535) return false;
        u.port = std::to_string(n);
        if (u.port == default_port(u.scheme)) u.port.clear();
    }
    // An empty host passes here and is refused later by usable_url; a bracketed host is not
    // checked further.
    return u.host.find_first_of("/?#@:") == std::string::npos || u.host.front() == '[';
}

// Path and query of what follows the authority (or the scheme), the fragment dropped.
void take_path_and_query(std::string_view rest, Url& u) {
    // The fragment is cut first, so a '?' inside it never starts a query.
    rest = rest.substr(0, rest.find('#'));
    const auto q = rest.find('?');
    if (q != std::string_view::npos) u.query = std::string(rest.substr(q));
    const std::string_view path = rest.substr(0, q);
    u.path = without_dot_segments(path);
    if (u.has_authority && u.path.empty()) u.path = "/";
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percent_decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it; otherwise it is copied as it is.
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
            hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Standard base64 with '=' padding: each group of three input bytes gives four digits, and a final
// group of two bytes gives three digits and one '='.
std::string base64(std::string_view in) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // The first byte goes to the top of a 24-bit group; missing second and third bytes stay
        // zero, and their digits become '='.
        std::uint32_t n = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

}  // namespace

std::string Url::text() const {
    std::string out = scheme + ":";
    // User info is never written; the port appears only when set, since default ports were cleared
    // during parsing.
    if (has_authority) out += "//" + host + (port.empty() ? "" : ":" + port);
    return out + path + query;
}

std::string Url::origin() const {
    const std::string_view p = port.empty() ? default_port(scheme) : port;
    return scheme + "://" + host + ":" + std::string(p);
}

std::optional<Url> parse_url(std::string_view text) {
    if (!clean(text)) return std::nullopt;
    const auto colon = text.find(':');
    // No colon, or a colon first, means no scheme, so relative references are refused.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!scheme_char(text[i], i == 0)) return std::nullopt;
    }
    Url u;
    u.scheme = lowered(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // Without "//" there is no authority: "mailto:x" parses with an empty host and path "x".
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // The authority ends at the first '/', '?' or '#', or at the end of the text.
        const auto end = std::min(rest.find_first_of("/?#"), rest.size());
        u.has_authority = true;
        if (!parse_authority(rest.substr(0, end), u)) return std::nullopt;
        rest.remove_prefix(end);
    }
    take_path_and_query(rest, u);
    return u;
}

std::variant<Url, HttpError> usable_url(const std::string& url) {
    auto u = parse_url(url);
    if (!u) return HttpError{HttpError::Stage::Request, "builder error"};
    // A URL that parses but is not http or https with a host is reported with its shown text.
    if ((u->scheme != "http" && u->scheme != "https") || u->host.empty()) {
        return HttpError{HttpError::Stage::Request,
                         "builder error for url (" + shown_url(u->text()) + ")"};
    }
    return *std::move(u);
}

std::optional<Url> resolve_url(const Url& base, std::string_view ref) {
    if (!clean(ref)) return std::nullopt;
    const auto colon = ref.find(':');
    const auto first_delim = ref.find_first_of("/?#");
    // A ':' before any '/', '?' or '#' marks an absolute reference, parsed on its own; "a:b"
    // counts, "./a:b" does not.
    if (colon != std::string_view::npos && colon < first_delim) return parse_url(ref);
    // A network-path reference takes only the scheme from the base.
    if (ref.substr(0, 2) == "//") return parse_url(base.scheme + ":" + std::string(ref));
    Url u = base;
    u.user_info.clear();
    ref = ref.substr(0, ref.find('#'));
    // An empty or fragment-only reference gives the base as it is, query included.
    if (ref.empty()) return u;
    const auto q = ref.find('?');
    const std::string_view path = ref.substr(0, q);
    // A reference with a path or a query always replaces the base's query, even with none.
    u.query = q == std::string_view::npos ? "" : std::string(ref.substr(q));
    // A query-only reference such as "?p=1" keeps the base path.
    if (path.empty()) return u;
    if (path.front() == '/') {
        u.path = without_dot_segments(path);
    } else {
        // A relative path is merged with the base path up to its last '/': base "/v1/chat" with
        // "models" gives "/v1/models".
        const auto slash = base.path.rfind('/');
        const std::string dir = slash == std::string::npos ? "/" : base.path.substr(0, slash + 1);
        u.path = without_dot_segments(dir + std::string(path));
    }
    // A path that reduces to nothing is kept as "/".
    if (u.path.empty()) u.path = "/";
    return u;
}

std::string shown_url(std::string_view url) {
    const auto scheme_end = url.find("://");
    const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    // Not the authority's own end: a password may hold an unencoded "/", "?" or "#".
    const auto at = url.rfind('@');
    // Without "://", the search starts at 0, so "mailto:a@b" shows as "b".
    if (at == std::string_view::npos || at < start) return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(at + 1));
}

std::string basic_authorization(std::string_view user_info) {
    // Without a ':' the whole text is the user and the password is empty, still after a ':'; for
    // example, "bob" is encoded as "bob:".
    const auto colon = user_info.find(':');
    // The two parts are decoded separately, so an encoded "%3A" in the user name does not move the
    // split.
    std::string plain = percent_decoded(user_info.substr(0, colon)) + ":";
    if (colon != std::string_view::npos) plain += percent_decoded(user_info.substr(colon + 1));
    return "Basic " + base64(plain);
}

}  // namespace tandrel::ai
