#pragma once

// Records described once and read by both input forms.
//
// A record lists its members in declaration order: JSON key, required or defaulted (an
// absent defaulted member keeps the value it has in a default-constructed record), and the
// member's C++ type picks its reading and writing (std::string, bool, std::int64_t,
// std::uint64_t, json::Value, std::optional<T>, std::vector<T>, or another described
// record). Example:
//
//     struct Message {
//         std::string role;
//         std::optional<std::string> content;
//         json::Value extra;
//         static const json::RecordDesc<Message>& json_record();  // makes it a member type too
//     };
//
//     const json::Field<Message> kMessageFields[] = {
//         json::required<&Message::role>("role"),
//         json::defaulted<&Message::content>("content"),
//         json::defaulted<&Message::extra>("extra"),
//     };
//     const json::RecordDesc<Message>& Message::json_record() {
//         // With an array form, add the length text: {..., kMessageFields, "struct Message with 3
//         elements"} static const json::RecordDesc<Message> d{"struct Message", kMessageFields};
//         return d;
//     }
//
//     json::read_value<Message>(value);                 // value input form, no position
//     json::read_text<std::vector<Message>>(text);      // text input form, whole document
//     json::write_text(message, json::Layout::Compact);

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/codec.h"

namespace tandrel::json {

template <class R>
struct Field {
    std::string_view key;  // written as it is: no quote, backslash or control character
    bool required = false;
    Status (*from_text)(Reader&, R&) = nullptr;
    Status (*from_value)(const Value&, R&) = nullptr;
    void (*write)(Writer&, const R&) = nullptr;
    bool text = false;  // a std::string member: a JSON string reads straight into it
    Status (*from_number)(const Number&, R&) = nullptr;  // integer members: range check only
};

template <class R>
struct RecordDesc {
    std::string_view expected;  // "struct Profile"
    std::span<const Field<R>> fields;
    std::string_view length_text = {};  // "struct Profile with 3 elements"; empty: no array form
    std::string_view surplus_text = "fewer elements in array";  // value form, too many elements
};

namespace detail {
template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

template <class R, class T, auto M>
constexpr auto number_reader() {
    Status (*read)(const Number&, R&) = nullptr;
    if constexpr (requires(const Number& n, T& t) { Codec<T>::from_number(n, t); })
        read = [](const Number& n, R& rec) { return Codec<T>::from_number(n, rec.*M); };
    return read;
}

template <auto M>
constexpr auto make_field(std::string_view key, bool required) {
    using R = typename MemberOf<decltype(M)>::Record;
    using T = typename MemberOf<decltype(M)>::Type;
    return Field<R>{key,
                    required,
                    [](Reader& r, R& rec) { return Codec<T>::read(r, rec.*M); },
                    [](const Value& v, R& rec) { return Codec<T>::read(v, rec.*M); },
                    [](Writer& w, const R& rec) { Codec<T>::write(w, rec.*M); },
                    std::is_same_v<T, std::string>,
                    number_reader<R, T, M>()};
}

inline const Value& deref(const Value& v) {
    return v;
}
inline const Value& deref(const Value* v) {
    return *v;
}

std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_length(std::size_t n, std::string_view expected);
}  // namespace detail

template <auto M>
constexpr auto required(std::string_view key) {
    return detail::make_field<M>(key, true);
}
template <auto M>
constexpr auto defaulted(std::string_view key) {
    return detail::make_field<M>(key, false);
}

// Documents mostly hold members in declaration order, so the member after the last one
// found is tried first.
template <class R>
int find_field(const RecordDesc<R>& d, std::string_view key, std::size_t hint = 0) {
    const std::size_t n = d.fields.size();
    if (hint < n && same_text(d.fields[hint].key, key)) return static_cast<int>(hint);
    for (std::size_t i = 0; i < n; ++i)
        if (same_text(d.fields[i].key, key)) return static_cast<int>(i);
    return -1;
}

// The first required member not seen, in declaration order.
template <class R>
Status check_missing(const RecordDesc<R>& d, std::uint64_t seen) {
    for (std::size_t i = 0; i < d.fields.size(); ++i)
        if (d.fields[i].required && !((seen >> i) & 1))
            return err(detail::missing_field(d.fields[i].key));
    return {};
}

// An array form that ended after n elements.
template <class R>
Status check_length(const RecordDesc<R>& d, std::size_t n) {
    for (std::size_t i = n; i < d.fields.size(); ++i)
        if (d.fields[i].required) return err(detail::invalid_length(n, d.length_text));
    return {};
}

// Value form over (key, value) pairs in visiting order; a key may repeat.
template <class R, class Members>
Status read_members(const RecordDesc<R>& d, const Members& members, R& out) {
    std::uint64_t seen = 0;
    for (const auto& [key, value] : members) {
        int i = find_field(d, key);
        if (i < 0) continue;
        if ((seen >> i) & 1) return err(detail::duplicate_field(key));
        seen |= std::uint64_t{1} << i;
        TANDREL_TRY(d.fields[static_cast<std::size_t>(i)].from_value(detail::deref(value), out));
    }
    return check_missing(d, seen);
}

template <class R, class Elements>
Status read_elements(const RecordDesc<R>& d, const Elements& elements, R& out) {
    std::size_t n = 0;
    for (const auto& e : elements) {
        if (n == d.fields.size())
            return err(detail::invalid_length(elements.size(), d.surplus_text));
        TANDREL_TRY(d.fields[n++].from_value(detail::deref(e), out));
    }
    return check_length(d, n);
}

template <class R>
Status read_record(const Value& v, const RecordDesc<R>& d, R& out) {
    if (v.is_object()) return read_members(d, v.as_object(), out);
    if (v.is_array() && !d.length_text.empty()) return read_elements(d, v.as_array(), out);
    return invalid_type(v, d.expected);
}

template <class R>
Status read_object(Reader& r, const RecordDesc<R>& d, R& out) {
    TANDREL_TRY(r.enter());
    std::uint64_t seen = 0;
    bool first = true;
    std::size_t hint = 0;
    Status body = [&]() -> Status {
        for (;;) {
            auto more = r.next_member(first);
            if (!more.ok()) return std::move(more).take_error();
            if (!*more) return r.defer(check_missing(d, seen));
            int i = -1;
            if (hint < d.fields.size() && r.take_plain(d.fields[hint].key)) {
                i = static_cast<int>(hint);
            } else {
                auto key = r.key();
                if (!key.ok()) return std::move(key).take_error();
                i = find_field(d, *key);
            }
            if (i >= 0 && ((seen >> i) & 1))
                return r.here(
                    err(detail::duplicate_field(d.fields[static_cast<std::size_t>(i)].key)));
            TANDREL_TRY(r.colon());
            if (i < 0) {
                TANDREL_TRY(r.skip_value());
                continue;
            }
            seen |= std::uint64_t{1} << i;
            hint = static_cast<std::size_t>(i) + 1;
            TANDREL_TRY(d.fields[static_cast<std::size_t>(i)].from_text(r, out));
        }
    }();
    r.leave();
    return r.finish_object(body);
}

// Surplus elements are found by finish_array: "trailing characters" / "trailing comma".
template <class R>
Status read_array(Reader& r, const RecordDesc<R>& d, R& out) {
    TANDREL_TRY(r.enter());
    bool first = true;
    Status body = [&]() -> Status {
        std::size_t n = 0;
        for (; n < d.fields.size(); ++n) {
            auto more = r.next_element(first);
            if (!more.ok()) return std::move(more).take_error();
            if (!*more) break;
            TANDREL_TRY(d.fields[n].from_text(r, out));
        }
        return r.defer(check_length(d, n));
    }();
    r.leave();
    return r.finish_array(body);
}

template <class R>
Status read_record(Reader& r, const RecordDesc<R>& d, R& out) {
    int c = r.peek();
    if (c == '{') return read_object(r, d, out);
    if (c == '[' && !d.length_text.empty()) return read_array(r, d, out);
    return r.invalid_type(d.expected);
}

template <class R>
void write_members(Writer& w, const RecordDesc<R>& d, const R& rec) {
    for (const Field<R>& f : d.fields) {
        w.plain_key(f.key);
        f.write(w, rec);
    }
}

template <class R>
void write_record(Writer& w, const RecordDesc<R>& d, const R& rec) {
    w.begin_object();
    write_members(w, d, rec);
    w.end_object();
}

template <class T>
concept DescribedRecord = requires {
    { T::json_record() } -> std::convertible_to<const RecordDesc<T>&>;
};

// Types with readers of their own (the tagged unions).
template <class T>
concept SelfRead = requires(Reader& r, const Value& v, Writer& w, const T& t, T& o) {
    { T::json_read(r, o) } -> std::same_as<Status>;
    { T::json_read(v, o) } -> std::same_as<Status>;
    t.to_json(w);
};

template <DescribedRecord T>
struct Codec<T> {
    static Status read(Reader& r, T& out) { return read_record(r, T::json_record(), out); }
    static Status read(const Value& v, T& out) { return read_record(v, T::json_record(), out); }
    static void write(Writer& w, const T& rec) { write_record(w, T::json_record(), rec); }
};

template <SelfRead T>
struct Codec<T> {
    static Status read(Reader& r, T& out) { return T::json_read(r, out); }
    static Status read(const Value& v, T& out) { return T::json_read(v, out); }
    static void write(Writer& w, const T& t) { t.to_json(w); }
};

// Whole documents and parts of them.

// Text input form: one document, then only white space.
template <class T>
Result<T> read_text(std::string_view text) {
    Reader r(text);
    T out{};
    Status s = Codec<T>::read(r, out);
    s = s.ok() ? r.end_of_document() : r.stamp(std::move(s));
    if (!s.ok()) return std::move(s).take_error();
    return out;
}

// Text input form, placed at a value inside a document.
template <class T>
Result<T> read_at(Reader& r) {
    T out{};
    TANDREL_TRY(Codec<T>::read(r, out));
    return out;
}

template <class T>
Result<T> read_value(const Value& v) {
    T out{};
    TANDREL_TRY(Codec<T>::read(v, out));
    return out;
}

template <class T>
void write(Writer& w, const T& v) {
    Codec<T>::write(w, v);
}

template <class T>
std::string write_text(const T& v, Layout layout) {
    Writer w(layout);
    Codec<T>::write(w, v);
    return std::move(w).take();
}

}  // namespace tandrel::json
