#include "shell/windows/launch_secret.h"

#include <windows.h>
// After windows.h.
#include <bcrypt.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace tandrel::shell::windows {

std::string make_launch_secret() {
    std::array<unsigned char, 32> bytes{};
    if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
        // Without randomness the bridge cannot tell frames apart; refuse to run half-safe.
        std::fputs("[tandrel] no random source for the page bridge\n", stderr);
        std::abort();
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace tandrel::shell::windows
