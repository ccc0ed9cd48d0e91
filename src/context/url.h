#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::context {

// An absolute URL split into the parts the shell compares and opens.
// Scheme and host are held in lower case; the port only when the text names one.
struct Url {
    std::string scheme;
    std::string host;  // empty for URLs without an authority ("mailto:a@b.c")
    std::optional<std::uint16_t> port;
    std::string path;      // "/" at least for http(s) URLs
    std::string query;     // without the "?"
    std::string fragment;  // without the "#"

    // The named port, else the scheme's well-known one (http 80, https 443), else none.
    std::optional<std::uint16_t> effective_port() const;
    std::string to_string() const;

    bool operator==(const Url&) const = default;
};

// Parses an absolute URL. User information ("user@host") is accepted and dropped, so the
// host is always the part after the last "@" of the authority.
Result<Url> parse_url(std::string_view text);

// True when both URLs have the same scheme, host and effective port.
bool same_origin(const Url& a, const Url& b);

}  // namespace tandrel::context
