/*
 * Builds the error texts for record reading; e.g. invalid_length(2, "struct Message with 3
 * elements") gives "invalid length 2, expected struct Message with 3 elements".
 */
#include "json/record.h"

namespace tandrel::json::detail {

std::string missing_field(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_length(std::size_t n, std::string_view expected) {
    return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

}  // namespace tandrel::json::detail
