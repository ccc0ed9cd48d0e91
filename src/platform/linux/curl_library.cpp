#include "platform/linux/curl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <optional>

namespace tandrel::platform {
namespace {

template <typename Fn>
bool resolve(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

std::optional<CurlLibrary> load() {
    // Never unloaded: libcurl's global state lives as long as the process.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "[tandrel] cannot load libcurl: %s\n", dlerror());
        return std::nullopt;
    }
    CurlLibrary c{};
    CURLcode (*global_init)(long) = nullptr;
    const bool all = resolve(lib, "curl_global_init", global_init) &&
                     resolve(lib, "curl_easy_init", c.easy_init) &&
                     resolve(lib, "curl_easy_cleanup", c.easy_cleanup) &&
                     resolve(lib, "curl_easy_setopt", c.easy_setopt) &&
                     resolve(lib, "curl_easy_perform", c.easy_perform) &&
                     resolve(lib, "curl_easy_getinfo", c.easy_getinfo) &&
                     resolve(lib, "curl_slist_append", c.slist_append) &&
                     resolve(lib, "curl_slist_free_all", c.slist_free_all);
    if (!all) {
        std::fprintf(stderr, "[tandrel] cannot load libcurl: %s\n", dlerror());
        return std::nullopt;
    }
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "[tandrel] cannot initialise libcurl\n");
        return std::nullopt;
    }
    return c;
}

}  // namespace

const CurlLibrary* curl_library() {
    static const std::optional<CurlLibrary> library = load();
    return library ? &*library : nullptr;
}

}  // namespace tandrel::platform
