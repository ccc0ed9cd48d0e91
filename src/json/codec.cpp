/*
 * Builds the error texts of mistyped members and converts parsed numbers to 64-bit integers. A
 * number of the other signedness passes only when it fits, and a floating number is never taken as
 * an integer.
 */
#include "json/codec.h"

#include <limits>

namespace tandrel::json {

Error invalid_type(const Value& found, std::string_view expected) {
    return err("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

namespace {

Error invalid_value(const Number& n, std::string_view expected) {
    return err("invalid value: " + describe_number(n) + ", expected " + std::string(expected));
}

Error not_integer(const Number& n, std::string_view expected) {
    return err("invalid type: " + describe_number(n) + ", expected " + std::string(expected));
}

}  // namespace

Status to_i64(const Number& n, std::int64_t& out) {
    switch (n.kind) {
        case Number::Kind::I64:
            out = n.i;
            return {};
        case Number::Kind::U64:
            // Example: 9223372036854775808, held as U64, is above the largest i64 and fails as an
            // invalid value, not as a wrong type.
            if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return invalid_value(n, "i64");
            out = static_cast<std::int64_t>(n.u);
            return {};
        // A floating number is the wrong type for an integer member, whatever its value, so 1.0
        // fails as well.
        case Number::Kind::F64:
            break;
    }
    return not_integer(n, "i64");
}

Status to_u64(const Number& n, std::uint64_t& out) {
    switch (n.kind) {
        case Number::Kind::U64:
            out = n.u;
            return {};
        // Any I64 number is refused here as an invalid value, whatever its size.
        case Number::Kind::I64:
            return invalid_value(n, "u64");
        case Number::Kind::F64:
            break;
    }
    return not_integer(n, "u64");
}

}  // namespace tandrel::json
