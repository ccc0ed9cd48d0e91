#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/reader.h"
#include "json/try.h"
#include "json/value.h"
#include "json/writer.h"

namespace tandrel::json {

// How one member type is read (text and value input forms) and written. Records and tagged
// unions get theirs from record.h; the scalar, list, optional and generic-value types are
// here.
template <class T>
struct Codec;

// "invalid type: {found}, expected {expected}" for a parsed value.
Error invalid_type(const Value& found, std::string_view expected);
// Range check of an integer member: "invalid value: integer `N`, expected i64".
Status to_i64(const Number& n, std::int64_t& out);
Status to_u64(const Number& n, std::uint64_t& out);

template <>
struct Codec<std::string> {
    static Status read(Reader& r, std::string& out) { return r.read_string(out, "a string"); }
    static Status read(const Value& v, std::string& out) {
        if (!v.is_string()) return invalid_type(v, "a string");
        out = v.as_string();
        return {};
    }
    static void write(Writer& w, const std::string& s) { w.string(s); }
};

template <>
struct Codec<bool> {
    static Status read(Reader& r, bool& out) { return r.read_bool(out, "a boolean"); }
    static Status read(const Value& v, bool& out) {
        if (!v.is_bool()) return invalid_type(v, "a boolean");
        out = v.as_bool();
        return {};
    }
    static void write(Writer& w, bool b) { w.boolean(b); }
};

template <class Int, Status (*convert)(const Number&, Int&), void (Writer::*put)(Int),
          const char* expected>
struct IntCodec {
    static Status read(Reader& r, Int& out) {
        auto n = r.read_number(expected);
        if (!n.ok()) return std::move(n).take_error();
        return r.here(convert(*n, out));
    }
    static Status from_number(const Number& n, Int& out) { return convert(n, out); }
    static Status read(const Value& v, Int& out) {
        if (!v.is_number()) return invalid_type(v, expected);
        return convert(v.as_number(), out);
    }
    static void write(Writer& w, Int v) { (w.*put)(v); }
};

inline constexpr char kI64[] = "i64";
inline constexpr char kU64[] = "u64";
template <>
struct Codec<std::int64_t> : IntCodec<std::int64_t, to_i64, &Writer::i64, kI64> {};
template <>
struct Codec<std::uint64_t> : IntCodec<std::uint64_t, to_u64, &Writer::u64, kU64> {};

// A generic member is taken whole.
template <>
struct Codec<Value> {
    static Status read(Reader& r, Value& out) {
        auto v = r.value();
        if (!v.ok()) return std::move(v).take_error();
        out = std::move(*v);
        return {};
    }
    static Status read(const Value& v, Value& out) {
        out = v;
        return {};
    }
    static void write(Writer& w, const Value& v) { w.value(v); }
};

// Null gives none; anything else is read as the inner type.
template <class T>
struct Codec<std::optional<T>> {
    static Status read(Reader& r, std::optional<T>& out) {
        if (r.peek() == 'n') {
            out.reset();
            return r.literal("null");
        }
        return Codec<T>::read(r, out.emplace());
    }
    static Status read(const Value& v, std::optional<T>& out) {
        if (v.is_null()) {
            out.reset();
            return {};
        }
        return Codec<T>::read(v, out.emplace());
    }
    static void write(Writer& w, const std::optional<T>& v) {
        if (v)
            Codec<T>::write(w, *v);
        else
            w.null();
    }
};

// Lists: the first element that fails ends the list with its own text.
template <class T>
struct Codec<std::vector<T>> {
    static Status read(Reader& r, std::vector<T>& out) {
        if (r.peek() != '[') return r.invalid_type("a sequence");
        TANDREL_TRY(r.enter());
        out.clear();
        bool first = true;
        Status body = [&]() -> Status {
            for (;;) {
                auto more = r.next_element(first);
                if (!more.ok()) return std::move(more).take_error();
                if (!*more) return {};
                if (out.capacity() == 0) out.reserve(4);  // skips the 1-2-4 steps of short lists
                TANDREL_TRY(Codec<T>::read(r, out.emplace_back()));
            }
        }();
        r.leave();
        return r.finish_array(body);
    }
    static Status read(const Value& v, std::vector<T>& out) {
        if (!v.is_array()) return invalid_type(v, "a sequence");
        out.clear();
        out.reserve(v.as_array().size());
        for (const Value& e : v.as_array())
            TANDREL_TRY(Codec<T>::read(e, out.emplace_back()));
        return {};
    }
    static void write(Writer& w, const std::vector<T>& list) {
        w.begin_array();
        for (const T& e : list)
            Codec<T>::write(w, e);
        w.end_array();
    }
};

}  // namespace tandrel::json
