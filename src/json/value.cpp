/*
 * Implements the out-of-line parts of JSON numbers and values: making an integer Number, comparing
 * Numbers, looking up an object member, and rendering values as the short descriptions that error
 * texts use. from_i64 sends every non-negative value to U64, so each integer has exactly one kind.
 * That lets operator== reject differing kinds outright.
 */
#include "json/value.h"

#include "json/writer.h"

namespace tandrel::json {

Number Number::from_i64(std::int64_t v) {
    // Non-negative input goes through from_u64, so 5 becomes U64 and I64 only ever holds
    // negatives; equality therefore never has to compare across kinds.
    if (v >= 0) return from_u64(static_cast<std::uint64_t>(v));
    Number n;
    n.kind = Kind::I64;
    n.i = v;
    return n;
}

bool Number::operator==(const Number& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::U64:
            return u == o.u;
        case Kind::I64:
            return i == o.i;
        case Kind::F64:
            // Checking signbit as well keeps 0.0 and -0.0 apart, which == alone treats as equal;
            // NaN still never equals itself.
            return f == o.f && std::signbit(f) == std::signbit(o.f);
    }
    return false;
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const Object& o = as_object();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

std::string describe_number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::U64:
            return "integer `" + std::to_string(n.u) + "`";
        case Number::Kind::I64:
            return "integer `" + std::to_string(n.i) + "`";
        case Number::Kind::F64:
            // format_double gives the shortest text that reads back as the same double, so 1.0
            // shows as floating point `1.0`.
            return "floating point `" + format_double(n.f) + "`";
    }
    return {};
}

std::string describe_string(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "string \"";
    out.reserve(s.size() + 10);
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 0xf];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string describe(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Bool:
            return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Value::Kind::Number:
            return describe_number(v.as_number());
        case Value::Kind::String:
            return describe_string(v.as_string());
        case Value::Kind::Array:
            return "sequence";
        case Value::Kind::Object:
            return "map";
    }
    return {};
}

}  // namespace tandrel::json
