#include "platform/linux/child_environment.h"

#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

extern char** environ;

namespace tandrel::platform {

namespace {

std::mutex names_lock;
std::vector<std::string>& host_only_names() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void set_host_only_variable(const char* name, const char* value) {
    if (setenv(name, value, 1) != 0) return;
    std::lock_guard lock(names_lock);
    host_only_names().emplace_back(name);
}

std::vector<char*> child_environment() {
    std::lock_guard lock(names_lock);
    const auto& names = host_only_names();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end()) env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

}  // namespace tandrel::platform
