#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel::test {

// Points the HTTPS proxy variables at `url` for the object's life, then puts them back.
class HttpsProxyEnv {
public:
    explicit HttpsProxyEnv(const std::string& url) {
        for (const char* name : {"https_proxy", "HTTPS_PROXY"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            set(name, url);
        }
    }
    ~HttpsProxyEnv() {
        for (const auto& [name, value] : saved_)
            set(name.c_str(), value.value_or(""));
    }
    HttpsProxyEnv(const HttpsProxyEnv&) = delete;
    HttpsProxyEnv& operator=(const HttpsProxyEnv&) = delete;

private:
    // An empty value counts as unset for every client.
    static void set(const char* name, const std::string& value) {
#ifdef _WIN32
        ::_putenv_s(name, value.c_str());
#else
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
#endif
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tandrel::test
