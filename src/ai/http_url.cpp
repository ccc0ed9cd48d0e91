#include "ai/http_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tandrel::ai {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

Url parse(const std::string& text) {
    Url u(curl_url());
    if (!u ||
        curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return nullptr;
    }
    return u;
}

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
    char* out = nullptr;
    if (curl_url_get(u, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
}

}  // namespace

std::variant<std::string, HttpError> usable_url(const std::string& url) {
    Url u = parse(url);
    if (!u) return HttpError{HttpError::Stage::Request, "builder error"};
    const std::string normal = part(u.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT).value_or(url);
    const std::string scheme = part(u.get(), CURLUPART_SCHEME).value_or("");
    const std::string host = part(u.get(), CURLUPART_HOST).value_or("");
    if ((scheme != "http" && scheme != "https") || host.empty()) {
        return HttpError{HttpError::Stage::Request,
                         "builder error for url (" + shown_url(normal) + ")"};
    }
    return normal;
}

std::string origin_of(const std::string& url) {
    Url u = parse(url);
    if (!u) return "";
    return part(u.get(), CURLUPART_SCHEME).value_or("") + "://" +
           part(u.get(), CURLUPART_HOST).value_or("") + ":" +
           part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
}

std::string shown_url(std::string_view url) {
    const auto scheme_end = url.find("://");
    const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const auto at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

}  // namespace tandrel::ai
