/*
 * Parses and orders semantic versions. parse_semver cuts off the build part at the first "+", then
 * the pre-release at the first "-" of what remains, then reads exactly three numeric parts.
 * Comparison goes by the three numbers first, then by the pre-release identifiers one by one
 * through compare_pre and compare_identifier, and last by the build text, byte by byte.
 */
#include "context/semver.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>
#include <vector>

namespace tandrel::context {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool ident_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto dot = s.find('.', start);
        // With no dot, dot - start is huge, but substr clamps it to the end, so the last part is
        // still taken. An empty text yields one empty part, which the later checks reject.
        parts.push_back(s.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// A numeric part: digits, no leading zero, fits 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
    // Nineteen digits always fit in 64 bits, so stoull cannot overflow here. Twenty-digit values
    // are refused, including those that would fit.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
    return std::stoull(std::string(s));
}

bool valid_identifiers(std::string_view s, bool numeric_rules) {
    for (auto id : split_dots(s)) {
        if (!ident_chars(id)) return false;
        // Numeric pre-release identifiers may not start with zero: "01" fails, while "0" and "0a"
        // pass. Build identifiers skip this rule.
        if (numeric_rules && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    }
    return true;
}

// Numeric identifiers order below alphanumeric ones and by value among themselves.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        // With no leading zeros, comparing digit strings by length and then by bytes gives numeric
        // order without converting: "9" < "10" because it is shorter.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
    // A release orders after every pre-release of the same numbers.
    if (a.empty() != b.empty()) {
        return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (a.empty()) return std::strong_ordering::equal;
    auto pa = split_dots(a), pb = split_dots(b);
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        if (auto c = compare_identifier(pa[i], pb[i]); c != 0) return c;
    }
    // When one list is a prefix of the other, the longer sorts later: "alpha" < "alpha.1".
    return pa.size() <=> pb.size();
}

}  // namespace

std::string SemVer::to_string() const {
    std::string s =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) s += "-" + pre;
    if (!build.empty()) s += "+" + build;
    return s;
}

std::strong_ordering SemVer::operator<=>(const SemVer& o) const {
    if (auto c = std::tie(major, minor, patch) <=> std::tie(o.major, o.minor, o.patch); c != 0) {
        return c;
    }
    if (auto c = compare_pre(pre, o.pre); c != 0) return c;
    // With equal numbers and pre-release, the build text decides. So "1.0.0+a" and "1.0.0+b" are
    // unequal, which keeps this ordering in line with the defaulted ==.
    return build.compare(o.build) <=> 0;
}

Result<SemVer> parse_semver(std::string_view text) {
    auto fail = [&] { return err("invalid semantic version: " + std::string(text)); };
    SemVer v;
    std::string_view core = text;
    // The build is cut first because it may hold "-". For example, "1.0.0+x-y" has build "x-y" and
    // no pre-release.
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        v.build = core.substr(plus + 1);
        core = core.substr(0, plus);
        if (!valid_identifiers(v.build, false)) return fail();
    }
    // Everything after the first "-" is the pre-release, so "1.0.0-rc-1" has pre "rc-1".
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        v.pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        if (!valid_identifiers(v.pre, true)) return fail();
    }
    auto nums = split_dots(core);
    if (nums.size() != 3) return fail();
    auto ma = number(nums[0]), mi = number(nums[1]), pa = number(nums[2]);
    if (!ma || !mi || !pa) return fail();
    v.major = *ma;
    v.minor = *mi;
    v.patch = *pa;
    return v;
}

}  // namespace tandrel::context
