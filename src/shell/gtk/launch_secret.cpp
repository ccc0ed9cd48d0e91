/*
 * Builds the per-launch bridge token from 32 bytes of kernel randomness, encoded as lowercase hex,
 * and aborts the process when no randomness can be had.
 */
#include "shell/gtk/launch_secret.h"

#include <sys/random.h>

#include <cerrno>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tandrel::shell::gtk {

std::string make_launch_secret() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom can return fewer bytes than asked, so the loop keeps filling from the first
        // missing byte.
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        // A call interrupted by a signal is retried; any other failure, or zero bytes read, is
        // fatal.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Without randomness the bridge cannot tell frames apart; refuse to run half-safe.
            std::fputs("[tandrel] no random source for the page bridge\n", stderr);
            std::abort();
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        // High nibble first, so each byte becomes two characters and the result is 64 long.
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace tandrel::shell::gtk
