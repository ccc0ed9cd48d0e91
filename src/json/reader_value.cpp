/*
 * Builds Value trees from JSON text, and also passes over values without building them. value()
 * dispatches on the peeked character and recurses into array_value and object_value between
 * enter() and leave(). next_element and next_member handle the commas and tell whether a container
 * goes on. skip_value checks the same grammar without recursion, keeping its open brackets in a
 * string.
 */
#include "json/reader.h"
#include "json/try.h"

namespace tandrel::json {

Result<Value> Reader::value() {
    // peek() gives -1 at the end of the text.
    int c = peek();
    switch (c) {
        case -1:
            return error_eof("EOF while parsing a value");
        case 'n':
            TANDREL_TRY(literal("null"));
            return Value();
        case 't':
            TANDREL_TRY(literal("true"));
            return Value(true);
        case 'f':
            TANDREL_TRY(literal("false"));
            return Value(false);
        case '"': {
            std::string s;
            TANDREL_TRY(string(s));
            return Value(std::move(s));
        }
        case '[':
            return array_value();
        case '{':
            return object_value();
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                auto n = number();
                if (!n.ok()) return std::move(n).take_error();
                return Value(*n);
            }
            return error_next("expected value");
    }
}

// Elements gather on a stack shared by all arrays of the document, so each array is
// allocated once at its final size.
Result<Value> Reader::array_value() {
    TANDREL_TRY(enter());
    // base marks where this array's elements start; nested arrays push above it and erase back
    // down. E.g. [1,[2,3],4] builds [2,3] from positions 1 and 2, then the outer array takes 1,
    // [2,3] and 4.
    const std::size_t base = stack_.size();
    bool first = true;
    for (;;) {
        auto more = next_element(first);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        auto v = value();
        if (!v.ok()) return v;
        stack_.push_back(std::move(*v));
    }
    leave();
    // Steps over the closing ']'.
    ++i_;
    auto from = stack_.begin() + static_cast<std::ptrdiff_t>(base);
    Value out{Array(std::make_move_iterator(from), std::make_move_iterator(stack_.end()))};
    stack_.erase(from, stack_.end());
    return out;
}

Result<Value> Reader::object_value() {
    TANDREL_TRY(enter());
    Value out{Object{}};
    Object& o = out.as_object();
    bool first = true;
    for (;;) {
        auto more = next_member(first);
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        auto k = key();
        if (!k.ok()) return std::move(k).take_error();
        // The key is copied now because its view may sit in the scratch buffer that later strings
        // reuse.
        std::string name(*k);
        TANDREL_TRY(colon());
        auto v = value();
        if (!v.ok()) return v;
        // Keys in ascending order are appended at the end with a hint; otherwise insert_or_assign
        // applies. E.g. {"b":1,"a":2,"b":3} ends with a=2 and b=3.
        if (o.empty() || o.rbegin()->first < name)
            o.emplace_hint(o.end(), std::move(name), std::move(*v));
        else
            o.insert_or_assign(std::move(name), std::move(*v));  // a later duplicate wins
    }
    leave();
    ++i_;
    return out;
}

// Same dispatch as value(), but it only validates: strings are scanned into a view that is then
// discarded.
Status Reader::skip_scalar(int c) {
    switch (c) {
        case -1:
            return error_eof("EOF while parsing a value");
        case 'n':
            return literal("null");
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case '"': {
            std::string_view v;
            return scan_string(v);
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                auto n = number();
                if (!n.ok()) return std::move(n).take_error();
                return {};
            }
            return error_next("expected value");
    }
}

// A key and its colon inside a skipped object; the text may end here only right after "{".
Status Reader::skip_key(bool after_comma) {
    int c = peek();
    // EOF right after a comma reports a missing value, and right after "{" an unfinished object.
    if (c < 0)
        return error_eof(after_comma ? "EOF while parsing a value" : "EOF while parsing an object");
    if (c != '"') return error_next("key must be a string");
    std::string_view v;
    TANDREL_TRY(scan_string(v));
    return colon();
}

// Validates and passes over one value. The open brackets live on an explicit stack, so a
// value nobody reads may nest as deep as it likes.
Status Reader::skip_value() {
    // open holds one '[' or '{' for each container not yet closed, innermost last.
    std::string open;
    for (;;) {
        int c = peek();
        if (c == '[' || c == '{') {
            ++i_;
            const char close = c == '[' ? ']' : '}';
            // An empty container is closed at once and counts as a complete value.
            if (peek() != close) {
                open += static_cast<char>(c);
                // An object's first key and colon are consumed, so the loop goes on at its value.
                if (c == '{') TANDREL_TRY(skip_key(false));
                if (c == '[' && peek() < 0) return error_eof("EOF while parsing a list");
                continue;
            }
            ++i_;
        } else {
            TANDREL_TRY(skip_scalar(c));
        }
        // A value is complete: close what ends here, or step to the next element.
        for (;;) {
            // An empty stack means the value being skipped is done. E.g. {"a":[1]} pushes '{' and
            // '[', skips 1, then pops ']' and '}' here.
            if (open.empty()) return {};
            const bool list = open.back() == '[';
            c = peek();
            if (c == (list ? ']' : '}')) {
                ++i_;
                open.pop_back();
                continue;
            }
            if (c < 0)
                return error_eof(list ? "EOF while parsing a list" : "EOF while parsing an object");
            if (c != ',') return error_next(list ? "expected `,` or `]`" : "expected `,` or `}`");
            ++i_;
            c = peek();
            // A comma must be followed by another element, not by the closing bracket.
            if (c == (list ? ']' : '}')) return error_next("trailing comma");
            if (!list) TANDREL_TRY(skip_key(true));
            break;
        }
    }
}

}  // namespace tandrel::json
