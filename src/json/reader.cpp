#include "json/reader.h"

#include <algorithm>

#include "json/try.h"

namespace tandrel::json {

Error Reader::at(std::string_view text, std::size_t index) const {
    index = std::min(index, s_.size());
    std::string_view before = s_.substr(0, index);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t nl = before.rfind('\n');
    std::size_t column = nl == std::string_view::npos ? index : index - nl - 1;
    std::string out(text);
    out += " at line " + std::to_string(line) + " column " + std::to_string(column);
    return err(std::move(out));
}

Status Reader::here(Status s) const {
    if (s.ok()) return s;
    return at(s.error(), i_);
}

Status Reader::defer(Status s) {
    if (!s.ok()) unstamped_ = true;
    return s;
}

Status Reader::stamp(Status s) {
    if (s.ok() || !unstamped_) return s;
    unstamped_ = false;
    return at(s.error(), i_);
}

Error Reader::invalid_type(std::string_view expected) {
    std::string found;
    switch (int c = peek()) {
        case -1:
            return error_eof("EOF while parsing a value");
        case '[':
            return error_here("invalid type: sequence, expected " + std::string(expected));
        case '{':
            return error_here("invalid type: map, expected " + std::string(expected));
        case 'n':
        case 't':
        case 'f': {
            std::string_view word = c == 'n' ? "null" : c == 't' ? "true" : "false";
            TANDREL_TRY(literal(word));
            found = c == 'n' ? "null" : "boolean `" + std::string(word) + "`";
            break;
        }
        case '"': {
            std::string_view v;
            TANDREL_TRY(scan_string(v));
            found = describe_string(v);
            break;
        }
        default: {
            if (c != '-' && (c < '0' || c > '9')) return error_next("expected value");
            auto n = number();
            if (!n.ok()) return std::move(n).take_error();
            found = describe_number(*n);
        }
    }
    return error_here("invalid type: " + found + ", expected " + std::string(expected));
}

Status Reader::read_string(std::string& out, std::string_view expected) {
    if (peek() == '"') return string(out);
    return invalid_type(expected);
}

Status Reader::read_bool(bool& out, std::string_view expected) {
    int c = peek();
    if (c != 't' && c != 'f') return invalid_type(expected);
    out = c == 't';
    return literal(out ? "true" : "false");
}

Result<Number> Reader::read_number(std::string_view expected) {
    int c = peek();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    return invalid_type(expected);
}

Status Reader::enter() {
    if (depth_ + 1 >= kMaxDepth) return error_next("recursion limit exceeded");
    ++depth_;
    ++i_;
    return {};
}

Result<bool> Reader::next_element(bool& first) {
    int c = peek();
    if (c == ']') return false;
    if (c < 0) return error_eof("EOF while parsing a list");
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return error_next("expected `,` or `]`");
    ++i_;
    if (peek() == ']') return error_next("trailing comma");
    return true;
}

Result<bool> Reader::next_member(bool& first) {
    int c = peek();
    if (c == '}') return false;
    if (c < 0) return error_eof("EOF while parsing an object");
    if (!first) {
        if (c != ',') return error_next("expected `,` or `}`");
        ++i_;
        c = peek();
        if (c == '}') return error_next("trailing comma");
        if (c < 0) return error_eof("EOF while parsing a value");
    }
    first = false;
    if (c != '"') return error_next("key must be a string");
    return true;
}

Status Reader::colon() {
    int c = peek();
    if (c == ':') {
        ++i_;
        return {};
    }
    if (c < 0) return error_eof("EOF while parsing an object");
    return error_next("expected `:`");
}

Status Reader::end_array() {
    int c = peek();
    if (c == ']') {
        ++i_;
        return {};
    }
    if (c < 0) return error_eof("EOF while parsing a list");
    if (c != ',') return error_next("trailing characters");
    ++i_;
    c = peek();
    if (c == ']') return error_next("trailing comma");
    if (c < 0) return error_eof("EOF while parsing a list");
    return error_next("trailing characters");
}

Status Reader::finish_object(Status body) {
    if ((body.ok() || unstamped_) && peek() == '}') ++i_;
    return stamp(std::move(body));
}

Status Reader::finish_array(Status body) {
    if (body.ok()) return end_array();
    if (unstamped_) (void)end_array();
    return stamp(std::move(body));
}

Status Reader::end_of_document() {
    if (peek() >= 0) return error_next("trailing characters");
    return {};
}

}  // namespace tandrel::json
