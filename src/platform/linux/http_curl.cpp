#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/http_transfer.h"
#include "platform/linux/curl_library.h"

namespace tandrel::platform {
namespace {

// Only made after curl_library() has succeeded.
struct EasyDeleter {
    void operator()(CURL* c) const { curl_library()->easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_library()->slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// curl reads "name:" with only blanks after it as "drop this header"; "name;" sends the header
// with an empty value, which is what a blank value means on the wire (blanks around a value
// are not part of it).
std::string header_line(const HttpField& h) {
    const bool blank = h.value.find_first_not_of(" \t") == std::string::npos;
    return blank ? h.name + ";" : h.name + ": " + h.value;
}

HeaderList header_list(const CurlLibrary& curl, const std::vector<HttpField>& headers) {
    HeaderList list;
    auto append = [&](const std::string& line) {
        curl_slist* next = curl.slist_append(list.get(), line.c_str());
        if (next == nullptr) return;
        list.release();
        list.reset(next);
    };
    for (const auto& h : headers)
        append(header_line(h));
    append("Expect:");  // no "100-continue" round trip before large bodies
    return list;
}

// Tells a failure before the reply head (the request failed) from one after it (the body
// could not be read): interim 1xx heads do not count.
struct Received {
    std::string body;
    std::string location;
    bool head_done = false;
    bool interim = false;
};

bool starts_with_name(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Received*>(user);
    std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        const auto sp = line.find(' ');
        r->interim = sp != std::string_view::npos && line.substr(sp + 1, 1) == "1";
        r->location.clear();
    } else if (line == "\r\n" || line == "\n") {
        r->head_done = !r->interim;
    } else if (starts_with_name(line, "location")) {
        r->location = std::string(trimmed(line.substr(9)));
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    static_cast<Received*>(user)->body.append(data, size * count);
    return size * count;
}

void set_options(const CurlLibrary& curl, CURL* c, const HttpHop& hop, curl_slist* headers,
                 Received& r) {
    // Through the pointer libcurl's type-checking macro is gone: every value below has exactly
    // the type its option takes (long, pointer, curl_off_t, callback).
    auto set = curl.easy_setopt;
    set(c, CURLOPT_URL, hop.url.c_str());
    set(c, CURLOPT_NOSIGNAL, 1L);
    set(c, CURLOPT_VERBOSE, 0L);  // headers carry API keys
    set(c, CURLOPT_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_FOLLOWLOCATION, 0L);
    // A proxy's answer to CONNECT is no reply of the service.
    set(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (hop.post) {
        set(c, CURLOPT_POST, 1L);
        set(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()));
        set(c, CURLOPT_POSTFIELDS, hop.body.data());
    }
    set(c, CURLOPT_HTTPHEADER, headers);
    set(c, CURLOPT_HEADERFUNCTION, on_header);
    set(c, CURLOPT_HEADERDATA, &r);
    set(c, CURLOPT_WRITEFUNCTION, on_body);
    set(c, CURLOPT_WRITEDATA, &r);
    if (!hop.ca_file.empty()) set(c, CURLOPT_CAINFO, hop.ca_file.c_str());
}

}  // namespace

std::variant<HopReply, HopFailure> http_transfer(const HttpHop& hop) {
    const CurlLibrary* curl = curl_library();
    if (curl == nullptr) return HopFailure::NoReply;
    std::unique_ptr<CURL, EasyDeleter> easy(curl->easy_init());
    HeaderList headers = header_list(*curl, hop.headers);
    if (!easy || !headers) return HopFailure::NoReply;

    Received r;
    set_options(*curl, easy.get(), hop, headers.get(), r);
    const bool ok = curl->easy_perform(easy.get()) == CURLE_OK;
    // libcurl takes a head cut off by the peer closing as complete: without its blank line no
    // reply arrived, whatever libcurl says.
    if (!r.head_done) return HopFailure::NoReply;
    if (!ok) return HopFailure::BodyCut;
    HopReply reply;
    curl->easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(r.body);
    reply.location = std::move(r.location);
    return reply;
}

}  // namespace tandrel::platform
