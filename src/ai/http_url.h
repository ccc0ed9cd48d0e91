#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "ai/http_client.h"

namespace tandrel::ai {

// The URL in its normal form, or the builder error: without the URL when it does not parse,
// with it when it parses but is no http or https address with a host.
std::variant<std::string, HttpError> usable_url(const std::string& url);

// Scheme, host and port of an absolute URL ("" when it does not parse): secrets go only
// where the request was first sent.
std::string origin_of(const std::string& url);

// The URL as texts show it: the user name and password of its authority left out, whether or
// not the rest parses ("http://user:pw@host/x" shows as "http://host/x").
std::string shown_url(std::string_view url);

}  // namespace tandrel::ai
