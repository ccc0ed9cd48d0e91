#pragma once

#include <string>
#include <string_view>

#include "ai/http_client.h"
#include "common/result.h"
#include "json/value.h"

namespace tandrel::ai {

// Where a provider sends its requests: the service's base URL and the client settings. The
// commands always use the real services; tests point a provider at a local server.
struct ServiceTarget {
    std::string base_url;
    HttpOptions http;
};

// How one provider words the failures of the request sequence.
struct ServiceTexts {
    std::string_view service;    // "Anthropic": starts the body, status and JSON texts
    std::string request_failed;  // prefix put before the client's error text
};

// Sends the request and reads the reply as one JSON value: the shared steps of every provider
// from creating the client to parsing the body. Only a 2xx status counts as success.
Result<json::Value> exchange_json(const HttpRequest& req, const HttpOptions& http,
                                  const ServiceTexts& texts);

// The body text of a request: compact JSON, object keys ascending at every depth.
std::string body_text(const json::Value& body);

}  // namespace tandrel::ai
