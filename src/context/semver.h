#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tandrel::context {

// A semantic version "MAJOR.MINOR.PATCH[-PRE][+BUILD]".
// Ordered by precedence: numbers first, a pre-release before its release, pre-release
// identifiers compared numerically or by bytes; the build part orders only equal precedences.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // without the "-"; empty: a release
    std::string build;  // without the "+"

    std::string to_string() const;

    bool operator==(const SemVer&) const = default;
    std::strong_ordering operator<=>(const SemVer& o) const;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace tandrel::context
