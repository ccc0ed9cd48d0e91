#pragma once

#include <string>
#include <variant>

#include "ai/http_client.h"

namespace tandrel::ai {

// The URL in its normal form, or the builder error: without the URL when it does not parse,
// with it when it parses but is no http or https address with a host.
std::variant<std::string, HttpError> usable_url(const std::string& url);

// Scheme, host and port of an absolute URL ("" when it does not parse): secrets go only
// where the request was first sent.
std::string origin_of(const std::string& url);

}  // namespace tandrel::ai
