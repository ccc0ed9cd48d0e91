#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ai/http_client.h"

namespace tandrel::ai {

// An absolute URL taken apart. Scheme and host are lower-case; the fragment is dropped.
struct Url {
    std::string scheme;
    std::string user_info;  // "user:password", still percent-encoded; "" for none
    bool has_authority = false;
    std::string host;   // an IPv6 address keeps its brackets
    std::string port;   // "" for the scheme's default
    std::string path;   // dot segments removed; "/" at least when there is an authority
    std::string query;  // with its "?"; "" for none

    // The normal form, without the user information.
    std::string text() const;
    // Scheme, host and port, the default port written out: secrets go only where they were
    // first sent.
    std::string origin() const;
};

// An absolute URL, or nullopt when the text is none (relative, a blank or control byte, a bad
// port).
std::optional<Url> parse_url(std::string_view text);

// The URL the client sends to, or the builder error: without the URL when it does not parse,
// with it when it parses but is no http or https address with a host.
std::variant<Url, HttpError> usable_url(const std::string& url);

// `reference` (a Location value) resolved against `base`; nullopt when the result does not parse.
std::optional<Url> resolve_url(const Url& base, std::string_view reference);

// The URL as texts show it: everything up to its last "@" left out, whether or not the rest
// parses ("http://user:pw@host/x" shows as "http://host/x"). A password may hold an unencoded
// "/", "?" or "#", so only the last "@" is sure to follow it; an "@" in a path or query cuts
// the shown text there as well.
std::string shown_url(std::string_view url);

// The Basic credentials of "user:password" (percent-decoded first), as an authorization value.
std::string basic_authorization(std::string_view user_info);

}  // namespace tandrel::ai
