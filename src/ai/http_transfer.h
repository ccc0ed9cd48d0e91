#pragma once

#include <string>
#include <variant>
#include <vector>

#include "ai/http_client.h"

namespace tandrel::ai {

// One request on its own connection; redirects are not followed here.
struct Hop {
    std::string url;                  // normal form
    bool post = true;                 // false: GET without a body
    std::vector<HttpHeader> headers;  // complete and checked
};

struct HopReply {
    long status = 0;
    std::string body;          // raw bytes
    std::string redirect_url;  // where a redirect points, resolved; "" for none
};

std::variant<HopReply, HttpError> transfer(const Hop& hop, const std::string& body,
                                           const HttpOptions& opts);

}  // namespace tandrel::ai
