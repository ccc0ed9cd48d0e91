/*
 * Reads typed arguments out of a request for the built-in commands. Each reader first fetches the
 * key with req.arg, which supplies the missing-argument error. Then it checks the JSON type, and
 * on a mismatch wrong_type wraps a cause such as "invalid type: <value>, expected u64" in the
 * shell's invalid-args text.
 */
#include "shell/builtin_args.h"

#include "json/value.h"

namespace tandrel::shell {

namespace {

Error wrong_type(const Request& req, std::string_view key, const json::Value& v,
                 std::string_view expected) {
    std::string cause =
        "invalid type: " + json::describe(v) + ", expected " + std::string(expected);
    return err(invalid_args(key, req.name(), cause));
}

}  // namespace

// An I64 number is refused even when it is non-negative.
Result<std::uint64_t> arg_u64(const Request& req, std::string_view key) {
    auto v = req.arg(key);
    if (!v) return std::move(v).take_error();
    const json::Value& value = **v;
    if (!value.is_number()) return wrong_type(req, key, value, "u64");
    const json::Number& n = value.as_number();
    if (n.kind == json::Number::Kind::U64) return n.u;
    // A double is accepted only if it is whole, at least 0, and below 2^64, the first double
    // outside the u64 range. The range test comes before the cast because converting an
    // out-of-range double to an integer is undefined behaviour. Example: 3.0 gives 3, while 3.5
    // and -1.0 are refused.
    if (n.kind == json::Number::Kind::F64 && n.f >= 0 && n.f < 18446744073709551616.0 &&
        n.f == static_cast<double>(static_cast<std::uint64_t>(n.f))) {
        return static_cast<std::uint64_t>(n.f);
    }
    return wrong_type(req, key, value, "u64");
}

Result<double> arg_number(const Request& req, std::string_view key) {
    auto v = req.arg(key);
    if (!v) return std::move(v).take_error();
    const json::Value& value = **v;
    if (!value.is_number()) return wrong_type(req, key, value, "a number");
    const json::Number& n = value.as_number();
    switch (n.kind) {
        case json::Number::Kind::U64:
            // A u64 above 2^53 is rounded to the nearest double.
            return static_cast<double>(n.u);
        case json::Number::Kind::I64:
            return static_cast<double>(n.i);
        default:
            return n.f;
    }
}

Result<std::vector<std::string>> arg_strings(const Request& req, std::string_view key) {
    auto v = req.arg(key);
    if (!v) return std::move(v).take_error();
    const json::Value& value = **v;
    if (!value.is_array()) return wrong_type(req, key, value, "a sequence of strings");
    std::vector<std::string> out;
    for (const auto& item : value.as_array()) {
        // The first non-string item ends the read, and the error describes that item rather than
        // the whole array.
        if (!item.is_string()) return wrong_type(req, key, item, "a string");
        out.push_back(item.as_string());
    }
    return out;
}

Result<std::optional<std::string>> arg_optional_string(const Request& req, std::string_view key) {
    const json::Value* v = req.args().find(key);
    // A missing key and an explicit null both give an empty optional. Any other value goes through
    // arg_string, so a non-string still gets its type error.
    if (!v || v->is_null()) return std::optional<std::string>();
    auto s = req.arg_string(key);
    if (!s) return std::move(s).take_error();
    return std::optional<std::string>(std::move(*s));
}

}  // namespace tandrel::shell
