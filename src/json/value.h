#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// GCC 12 at -O2 reports moved-from std::variant members of Value as "maybe uninitialized"
// wherever a Value travels through another variant (Result<Value>); it is a known false
// positive, so it is silenced for every file that uses JSON values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace tandrel::json {

class Value;

using Array = std::vector<Value>;
// std::string compares as unsigned bytes, so iteration is ascending byte order of keys.
using Object = std::map<std::string, Value, std::less<>>;

// A JSON number as the reader holds it: a non-negative integer, a negative integer, or a double.
struct Number {
    enum class Kind : std::uint8_t { U64, I64, F64 };
    Kind kind = Kind::U64;
    union {
        std::uint64_t u;
        std::int64_t i;  // only negative values
        double f;
    };
    Number() : u(0) {}
    static Number from_u64(std::uint64_t v) {
        Number n;
        n.kind = Kind::U64;
        n.u = v;
        return n;
    }
    static Number from_i64(std::int64_t v);  // non-negative values become U64
    static Number from_f64(double v) {
        Number n;
        n.kind = Kind::F64;
        n.f = v;
        return n;
    }
    bool operator==(const Number& o) const;
};

// Generic JSON value: null, boolean, number, string, array or object.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(Number n) : v_(n) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(Box<Array>(std::move(a))) {}
    Value(Object o) : v_(Box<Object>(std::move(o))) {}

    static Value u64(std::uint64_t v) { return Value(Number::from_u64(v)); }
    static Value i64(std::int64_t v) { return Value(Number::from_i64(v)); }
    static Value f64(double v) { return Value(Number::from_f64(v)); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Accessors; the caller checks the kind first.
    bool as_bool() const { return std::get<bool>(v_); }
    const Number& as_number() const { return std::get<Number>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    std::string& as_string() { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Box<Array>>(v_).get(); }
    Array& as_array() { return std::get<Box<Array>>(v_).get(); }
    const Object& as_object() const { return std::get<Box<Object>>(v_).get(); }
    Object& as_object() { return std::get<Box<Object>>(v_).get(); }

    // Member of an object, or nullptr when this is no object or has no such key.
    const Value* find(std::string_view key) const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    // Containers live on the heap so that a Value stays small (arrays of values, map nodes).
    // Copies are deep; a moved-from box reads as empty.
    template <class T>
    class Box {
    public:
        explicit Box(T v) : p_(std::make_unique<T>(std::move(v))) {}
        Box(const Box& o) : p_(std::make_unique<T>(o.get())) {}
        Box(Box&&) noexcept = default;
        Box& operator=(const Box& o) {
            p_ = std::make_unique<T>(o.get());
            return *this;
        }
        Box& operator=(Box&&) noexcept = default;
        ~Box() = default;

        const T& get() const {
            static const T empty;
            return p_ ? *p_ : empty;
        }
        T& get() {
            if (!p_) p_ = std::make_unique<T>();
            return *p_;
        }
        bool operator==(const Box& o) const { return get() == o.get(); }

    private:
        std::unique_ptr<T> p_;
    };

    std::variant<std::monostate, bool, Number, std::string, Box<Array>, Box<Object>> v_;
};

}  // namespace tandrel::json

namespace tandrel::json {

// Description of a value found, as error texts show it: null, boolean `true`, integer `1`,
// floating point `1.5`, string "x", sequence, map.
std::string describe(const Value& v);
std::string describe_number(const Number& n);
std::string describe_string(std::string_view s);

}  // namespace tandrel::json
