/*
 * Runs the send-and-parse steps every provider shares and turns each failure into text led by the
 * provider's own wording. It also writes request bodies as compact JSON.
 */
#include "ai/service.h"

#include "ai/http_status.h"
#include "json/parse.h"
#include "json/writer.h"

namespace tandrel::ai {

Result<json::Value> exchange_json(const HttpRequest& req, const HttpOptions& http,
                                  const ServiceTexts& texts) {
    const std::string service(texts.service);
    HttpOutcome out = http_post(req, http);
    if (auto* e = std::get_if<HttpError>(&out)) {
        // A failure while reading the body gets the service-name prefix. Any other client failure
        // gets the provider's request_failed prefix instead.
        if (e->stage == HttpError::Stage::Body)
            return err(service + " body read failed: " + e->text);
        return err(texts.request_failed + e->text);
    }
    auto& res = std::get<HttpResponse>(out);
    // Any status outside 200 to 299, such as 429, becomes an error carrying the status text and
    // the raw body, which is then not parsed.
    if (res.status < 200 || res.status > 299) {
        return err(service + " " + status_text(res.status) + ": " + res.body);
    }
    auto value = json::parse(res.body);
    if (!value) return err(service + " bad JSON: " + value.error());
    return value;
}

std::string body_text(const json::Value& body) {
    return json::to_string(body, json::Layout::Compact);
}

}  // namespace tandrel::ai
