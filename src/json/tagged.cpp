/*
 * Reads tagged unions, whose variant is named by a "kind" member or by the first array element and
 * matched against u.tags. gather collects the remaining members or elements into Gathered. From
 * text, their Values are kept in g.owned and pointed at once reading ends; from a Value, the
 * pointers go straight into the input. read_leading_tag reads the tag as the value that follows a
 * key already read.
 */
#include "json/tagged.h"

namespace tandrel::json {

namespace {

constexpr std::string_view kKind = "kind";
constexpr std::string_view kIdentifier = "variant identifier";

// With tags a and b the error reads "unknown variant `x`, expected `a` or `b`"; with three or more
// it reads "expected one of `a`, `b`, `c`".
Status match_tag(const UnionDesc& u, std::string_view tag, std::size_t& index) {
    for (std::size_t i = 0; i < u.tags.size(); ++i) {
        if (same_text(u.tags[i], tag)) {
            index = i;
            return {};
        }
    }
    std::string text = "unknown variant `" + std::string(tag) + "`, expected ";
    if (u.tags.size() > 2) text += "one of ";
    for (std::size_t i = 0; i < u.tags.size(); ++i) {
        if (i > 0) text += u.tags.size() == 2 ? " or " : ", ";
        text += "`" + std::string(u.tags[i]) + "`";
    }
    return err(std::move(text));
}

// Runs only after gathering ends, because growing g.owned could move its elements and leave these
// pointers dangling; g.owned must stay unchanged afterwards.
void point_at_owned(Gathered& g) {
    for (auto& [key, value] : g.owned) {
        if (g.from_array)
            g.elements.push_back(&value);
        else
            g.members.emplace_back(key, &value);
    }
}

Status gather_object(Reader& r, const UnionDesc& u, Gathered& g) {
    bool first = true;
    bool have_tag = false;
    for (;;) {
        auto more = r.next_member(first);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        auto key = r.key();
        if (!key.ok()) return std::move(key).take_error();
        // kind may appear anywhere in the object; every other member, a repeated one included, is
        // kept in order.
        if (*key == kKind) {
            if (have_tag) return r.here(err("duplicate field `kind`"));
            have_tag = true;
            TANDREL_TRY(r.colon());
            std::string tag;
            // kIdentifier names the expected type when the tag is not a string.
            TANDREL_TRY(r.read_string(tag, kIdentifier));
            TANDREL_TRY(r.here(match_tag(u, tag, g.tag)));
            continue;
        }
        std::string name(*key);
        TANDREL_TRY(r.colon());
        auto v = r.value();
        if (!v.ok()) return std::move(v).take_error();
        g.owned.emplace_back(std::move(name), std::move(*v));
    }
    if (!have_tag) return r.defer(err("missing field `kind`"));
    return {};
}

Status gather_array(Reader& r, const UnionDesc& u, Gathered& g) {
    bool first = true;
    auto more = r.next_element(first);
    if (!more.ok()) return std::move(more).take_error();
    // An empty array has no tag.
    if (!*more) return r.defer(err("missing field `kind`"));
    std::string tag;
    TANDREL_TRY(r.read_string(tag, kIdentifier));
    TANDREL_TRY(r.here(match_tag(u, tag, g.tag)));
    for (;;) {
        more = r.next_element(first);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) return {};
        auto v = r.value();
        if (!v.ok()) return std::move(v).take_error();
        // Array elements get an empty key, and point_at_owned uses only their values.
        g.owned.emplace_back(std::string(), std::move(*v));
    }
}

}  // namespace

Status read_leading_tag(Reader& r, const UnionDesc& u, std::size_t& tag) {
    TANDREL_TRY(r.colon());
    // take_plain tries each tag against the text in place. When none matches, the string is read
    // in full and matched, which also produces the unknown-variant error.
    if (r.peek() == '"') {
        for (std::size_t i = 0; i < u.tags.size(); ++i) {
            if (r.take_plain(u.tags[i])) {
                tag = i;
                return {};
            }
        }
    }
    std::string text;
    TANDREL_TRY(r.read_string(text, kIdentifier));
    return r.here(match_tag(u, text, tag));
}

Status gather(Reader& r, const UnionDesc& u, Gathered& g) {
    int c = r.peek();
    if (c != '{' && c != '[') return r.invalid_type(u.expected);
    g.from_array = c == '[';
    TANDREL_TRY(r.enter());
    // leave() runs whether or not the body failed, and finish_array or finish_object then receives
    // the body's status.
    Status body = g.from_array ? gather_array(r, u, g) : gather_object(r, u, g);
    r.leave();
    body = g.from_array ? r.finish_array(body) : r.finish_object(body);
    if (body.ok()) point_at_owned(g);
    return body;
}

Status gather(const Value& v, const UnionDesc& u, Gathered& g) {
    if (v.is_object()) {
        const Value* tag = nullptr;
        for (const auto& [key, value] : v.as_object()) {
            // Members are recorded before the tag is checked, so g.members may already be filled
            // when an error returns.
            if (key == kKind)
                tag = &value;
            else
                g.members.emplace_back(key, &value);
        }
        if (!tag) return err("missing field `kind`");
        if (!tag->is_string()) return invalid_type(*tag, kIdentifier);
        return match_tag(u, tag->as_string(), g.tag);
    }
    if (!v.is_array()) return invalid_type(v, u.expected);
    g.from_array = true;
    const Array& a = v.as_array();
    if (a.empty()) return err("missing field `kind`");
    // The first element is the tag; the rest are collected from index 1.
    if (!a[0].is_string()) return invalid_type(a[0], kIdentifier);
    for (std::size_t i = 1; i < a.size(); ++i)
        g.elements.push_back(&a[i]);
    return match_tag(u, a[0].as_string(), g.tag);
}

}  // namespace tandrel::json
