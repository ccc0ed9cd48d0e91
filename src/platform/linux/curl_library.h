#pragma once

#include <curl/curl.h>

namespace tandrel::platform {

// The few libcurl entry points the HTTP client uses. libcurl and its TLS and protocol
// libraries cost the host some 4 MB resident from start-up on, and most sessions never make a
// request: they are loaded on the first one.
struct CurlLibrary {
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Loaded and globally initialised once, on the first call from any thread; nullptr when the
// library or one of its entry points is missing (said once on standard error).
const CurlLibrary* curl_library();

}  // namespace tandrel::platform
