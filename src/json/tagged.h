#pragma once

// Internally tagged unions: `kind` names the variant, the other members are the variant's.
// Reading has two stages. Stage one gathers the object (or array) and matches the tag as soon
// as it is read; its errors are positioned by the union's own container. Stage two reads the
// chosen variant, described as a record, from what stage one set aside; its errors get their
// position from the enclosing container.

#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "json/record.h"

namespace tandrel::json {

struct UnionDesc {
    std::string_view expected;               // "internally tagged enum Trigger"
    std::span<const std::string_view> tags;  // in variant order
};

// What stage one set aside for stage two.
struct Gathered {
    std::size_t tag = 0;
    bool from_array = false;
    std::vector<std::pair<std::string_view, const Value*>> members;  // object form, in order
    std::vector<const Value*> elements;                              // array form, after the tag
    std::vector<std::pair<std::string, Value>> owned;                // what the text form parsed
};

Status gather(Reader& r, const UnionDesc& u, Gathered& g);
Status gather(const Value& v, const UnionDesc& u, Gathered& g);

template <class R>
Status read_gathered(const RecordDesc<R>& d, const Gathered& g, R& out) {
    if (g.from_array) return read_elements(d, g.elements, out);
    return read_members(d, g.members, out);
}

template <class... Alts>
Status read_variant(const Gathered& g, const std::tuple<RecordDesc<Alts>...>& descs,
                    std::variant<Alts...>& out) {
    Status s;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((g.tag == I ? (void)(s = read_gathered(std::get<I>(descs), g, out.template emplace<I>()))
                     : void()),
         ...);
    }
    (std::index_sequence_for<Alts...>{});
    return s;
}

// Text form, after an object's first member `kind`: the variant's members are read straight
// into it. Other members are still read whole, and stage two's first fault is only kept in
// `pending`, so that faults of stage one later in the object win as they do after gathering.
template <class R>
Status read_after_tag(Reader& r, const RecordDesc<R>& d, R& out, Status& pending) {
    std::uint64_t seen = 0;
    std::size_t hint = 0;
    bool first = false;
    for (;;) {
        auto more = r.next_member(first);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        int i = -1;
        if (pending.ok() && hint < d.fields.size() && r.take_plain(d.fields[hint].key)) {
            i = static_cast<int>(hint);
        } else {
            auto key = r.key();
            if (!key.ok()) return std::move(key).take_error();
            if (*key == "kind") return r.here(err("duplicate field `kind`"));
            if (pending.ok()) i = find_field(d, *key);
        }
        const bool repeated = i >= 0 && ((seen >> i) & 1);
        TANDREL_TRY(r.colon());
        if (i >= 0 && !repeated) {
            const Field<R>& f = d.fields[static_cast<std::size_t>(i)];
            seen |= std::uint64_t{1} << i;
            hint = static_cast<std::size_t>(i) + 1;
            const int c = r.peek();
            if (f.text && c == '"') {  // only syntax faults can arise here
                TANDREL_TRY(f.from_text(r, out));
                continue;
            }
            if (f.from_number && (c == '-' || (c >= '0' && c <= '9'))) {
                auto n = r.number();  // the same syntax faults as reading it whole
                if (!n.ok()) return std::move(n).take_error();
                pending = f.from_number(*n, out);
                continue;
            }
        }
        auto v = r.value();
        if (!v.ok()) return std::move(v).take_error();
        if (i < 0) continue;
        const Field<R>& f = d.fields[static_cast<std::size_t>(i)];
        pending = repeated ? Status(err(detail::duplicate_field(f.key))) : f.from_value(*v, out);
    }
    if (pending.ok()) pending = check_missing(d, seen);
    return {};
}

// Just past the first key of an object whose first key is `kind`: reads and matches the tag.
Status read_leading_tag(Reader& r, const UnionDesc& u, std::size_t& tag);

// Reads what follows the tag into the variant that `tag` names (at least I).
template <std::size_t I = 0, class... Alts>
Status read_named_variant(Reader& r, std::size_t tag, const std::tuple<RecordDesc<Alts>...>& descs,
                          std::variant<Alts...>& out, Status& pending) {
    if constexpr (I + 1 < sizeof...(Alts)) {
        if (tag != I) return read_named_variant<I + 1>(r, tag, descs, out, pending);
    }
    return read_after_tag(r, std::get<I>(descs), out.template emplace<I>(), pending);
}

template <class... Alts>
Status read_kind_first(Reader& r, const UnionDesc& u, const std::tuple<RecordDesc<Alts>...>& descs,
                       std::variant<Alts...>& out, Status& pending) {
    std::size_t tag = 0;
    TANDREL_TRY(read_leading_tag(r, u, tag));
    return read_named_variant(r, tag, descs, out, pending);
}

template <class... Alts>
Status read_tagged(Reader& r, const UnionDesc& u, const std::tuple<RecordDesc<Alts>...>& descs,
                   std::variant<Alts...>& out) {
    if (const std::size_t after = r.peek() == '{' ? r.after_first_key("\"kind\"") : 0) {
        TANDREL_TRY(r.enter());
        r.jump(after);
        Status pending;
        Status body = read_kind_first(r, u, descs, out, pending);
        r.leave();
        TANDREL_TRY(r.finish_object(body));
        if (pending.ok()) return {};
        return r.defer(std::move(pending));
    }
    Gathered g;
    TANDREL_TRY(gather(r, u, g));
    return r.defer(read_variant(g, descs, out));
}

template <class... Alts>
Status read_tagged(const Value& v, const UnionDesc& u, const std::tuple<RecordDesc<Alts>...>& descs,
                   std::variant<Alts...>& out) {
    Gathered g;
    TANDREL_TRY(gather(v, u, g));
    return read_variant(g, descs, out);
}

// `kind` first, then the variant's members in declaration order.
template <class... Alts>
void write_tagged(Writer& w, const UnionDesc& u, const std::tuple<RecordDesc<Alts>...>& descs,
                  const std::variant<Alts...>& v) {
    w.begin_object();
    w.plain_key("kind");
    w.string(u.tags[v.index()]);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((v.index() == I ? write_members(w, std::get<I>(descs), std::get<I>(v)) : void()), ...);
    }
    (std::index_sequence_for<Alts...>{});
    w.end_object();
}

// One union: its tags and its variants, each described as a record.
template <class... Alts>
struct TaggedUnion {
    UnionDesc desc;
    std::tuple<RecordDesc<Alts>...> variants;

    Status read(Reader& r, std::variant<Alts...>& out) const {
        return read_tagged(r, desc, variants, out);
    }
    Status read(const Value& v, std::variant<Alts...>& out) const {
        return read_tagged(v, desc, variants, out);
    }
    void write(Writer& w, const std::variant<Alts...>& v) const {
        write_tagged(w, desc, variants, v);
    }
};

template <class... Alts>
TaggedUnion(UnionDesc, std::tuple<RecordDesc<Alts>...>) -> TaggedUnion<Alts...>;

}  // namespace tandrel::json
