#include "ai/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

#include "ai/utf8_lossy.h"

namespace tandrel::ai {
namespace {

constexpr long kMaxRedirects = 10;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

HttpError request_error(std::string text) {
    return {HttpError::Stage::Request, std::move(text)};
}

std::string for_url(std::string kind, std::string_view url) {
    return kind + " for url (" + std::string(url) + ")";
}

std::optional<std::string> url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* out = nullptr;
    if (curl_url_get(u, part, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
}

// The URL in its normal form, or the builder error: no URL text when it does not parse,
// with it when it parses but is no usable http or https address.
std::variant<std::string, HttpError> checked_url(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u ||
        curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return request_error("builder error");
    }
    std::string normal = url_part(u.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT).value_or(url);
    auto scheme = url_part(u.get(), CURLUPART_SCHEME).value_or("");
    auto host = url_part(u.get(), CURLUPART_HOST).value_or("");
    if ((scheme != "http" && scheme != "https") || host.empty()) {
        return request_error(for_url("builder error", normal));
    }
    return normal;
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const HttpHeader& h) {
        return std::equal(h.name.begin(), h.name.end(), name.begin(), name.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
}

// curl reads "name:" with only blanks after it as "drop this header"; "name;" sends the header
// with an empty value, which is what a blank value means on the wire (blanks around a value
// are not part of it).
std::string header_line(const HttpHeader& h) {
    const bool blank = h.value.find_first_not_of(" \t") == std::string::npos;
    return blank ? h.name + ";" : h.name + ": " + h.value;
}

std::optional<HeaderList> header_list(const std::vector<HttpHeader>& headers) {
    std::vector<HttpHeader> all = headers;
    if (!has_header(all, "content-type")) all.push_back({"content-type", "application/json"});
    if (!has_header(all, "accept")) all.push_back({"accept", "*/*"});
    HeaderList list;
    for (const auto& h : all) {
        if (!header_value_allowed(h.value)) return std::nullopt;
        curl_slist* next = curl_slist_append(list.get(), header_line(h).c_str());
        if (next == nullptr) return std::nullopt;
        list.release();
        list.reset(next);
    }
    // No "Expect: 100-continue" round trip before large bodies.
    curl_slist* next = curl_slist_append(list.get(), "Expect:");
    if (next == nullptr) return std::nullopt;
    list.release();
    list.reset(next);
    return list;
}

// Follows the reply heads so a failure can be told apart: before the final head arrived
// (the request failed) or after it (the body could not be read).
struct Transfer {
    std::string body;
    bool final_head_done = false;
    bool redirect = false;
};

int status_of(std::string_view status_line) {
    const auto sp = status_line.find(' ');
    if (sp == std::string_view::npos || status_line.size() < sp + 4) return 0;
    int code = 0;
    for (char ch : status_line.substr(sp + 1, 3)) {
        if (ch < '0' || ch > '9') return 0;
        code = code * 10 + (ch - '0');
    }
    return code;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        t->final_head_done = false;
        const int code = status_of(line);
        // Interim and redirect heads are never the final one.
        t->redirect = (code >= 100 && code < 200) || code == 301 || code == 302 || code == 303 ||
                      code == 307 || code == 308;
    } else if (line == "\r\n" || line == "\n") {
        t->final_head_done = !t->redirect;
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->body.append(data, size * count);
    return size * count;
}

void set_options(CURL* c, const std::string& url, const HttpRequest& req, const HttpOptions& opts,
                 curl_slist* headers, Transfer& t) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);  // headers carry API keys
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (!opts.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, opts.ca_file.c_str());
}

std::string effective_url(CURL* c, const std::string& fallback) {
    char* url = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
        return fallback;
    }
    return url;
}

HttpError transfer_error(CURL* c, CURLcode code, const Transfer& t, const std::string& url) {
    if (code == CURLE_TOO_MANY_REDIRECTS) {
        return request_error(for_url("error following redirect", effective_url(c, url)));
    }
    if (t.final_head_done) return {HttpError::Stage::Body, "request or response body error"};
    return request_error(for_url("error sending request", effective_url(c, url)));
}

}  // namespace

bool header_value_allowed(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

HttpOutcome http_post(const HttpRequest& req, const HttpOptions& opts) {
    global_init();
    auto url = checked_url(req.url);
    if (auto* e = std::get_if<HttpError>(&url)) return *e;
    auto headers = header_list(req.headers);
    if (!headers) return request_error("builder error");
    Easy easy(curl_easy_init());
    if (!easy) return request_error("builder error");

    const std::string& target = std::get<std::string>(url);
    Transfer t;
    set_options(easy.get(), target, req, opts, headers->get(), t);
    const CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) return transfer_error(easy.get(), code, t, target);

    HttpResponse res;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &res.status);
    res.body = utf8_lossy(t.body);
    return res;
}

}  // namespace tandrel::ai
