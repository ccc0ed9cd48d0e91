#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "keychain/commands.h"

namespace tandrel::keychain::testing {

inline std::string repeat(std::string_view unit, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += unit;
    return s;
}

inline bool same_env(const char* a, const char* b) {
    const char* x = std::getenv(a);
    const char* y = std::getenv(b);
    return x && *x && y && std::string_view(x) == y;
}

// The real-store tests write into the system's credential store, so they run only against a
// throwaway one: the Secret Service that scripts/test-env.sh started on this session bus, or
// the Credential Manager of the Wine prefix that scripts/wine-env.sh made. Anywhere else they
// fail rather than skip, so a run that should test the store cannot pass without doing so.
#ifdef _WIN32
inline bool in_throwaway_store() {
    return same_env("WINEPREFIX", "TANDREL_TEST_WINEPREFIX");
}
inline constexpr const char* kThrowawayStoreHint =
    "not in a throwaway Wine prefix; run under scripts/wine-env.sh (as scripts/test.sh does)";
#else
inline bool in_throwaway_store() {
    return same_env("DBUS_SESSION_BUS_ADDRESS", "TANDREL_TEST_KEYRING");
}
inline constexpr const char* kThrowawayStoreHint =
    "no session bus with a throwaway Secret Service; run under scripts/test-env.sh";
#endif

}  // namespace tandrel::keychain::testing

#define REQUIRE_THROWAWAY_STORE()                            \
    if (!::tandrel::keychain::testing::in_throwaway_store()) \
    GTEST_FAIL() << ::tandrel::keychain::testing::kThrowawayStoreHint

namespace tandrel::keychain::testing {

// A case on the system's store: the accounts it names are deleted afterwards.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_THROWAWAY_STORE(); }
    void TearDown() override {
        for (const auto& a : used_)
            (void)keychain_delete(a);
    }
    std::string account(std::string name) {
        used_.push_back(std::move(name));
        return used_.back();
    }
    std::string get(const std::string& provider) {
        auto r = keychain_get(provider);
        EXPECT_TRUE(r) << r.error();
        return r ? *r : "<failed>";
    }

private:
    std::vector<std::string> used_;
};

}  // namespace tandrel::keychain::testing
