/*
 * Holds the reader's slower paths: placing errors by line and column, reporting a value of the
 * wrong type, and the fault branches of the element, member and closing-bracket steps.
 */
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

// Only a failure marked by defer() gets a position here, and only once: clearing the mark keeps
// outer containers from appending a second position.
Status Reader::stamp(Status s) {
    if (s.ok() || !unstamped_) return s;
    unstamped_ = false;
    return at(s.error(), i_);
}

Error Reader::invalid_type(std::string_view expected) {
    std::string found;
    // Scalars are consumed first, so the error points past the mistyped value; an array or object
    // is left unread and is reported at its bracket.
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
            // A misspelled literal fails with the literal's own error instead of a type error.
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

// Fast path: a single blank followed by a visible byte is stepped over without a scan. peek()
// calls this only when the current byte is not visible.
int Reader::peek_after_space() {
    // The one blank after a colon.
    if (i_ + 1 < s_.size() && s_[i_] == ' ' && static_cast<unsigned char>(s_[i_ + 1]) > ' ')
        return static_cast<unsigned char>(s_[++i_]);
    i_ = skip_space(s_, i_);
    return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
}

// The Next keeps only a pointer to the reader; the error waits in fault_ until take_error() moves
// it out.
Next Reader::fault(Error e) {
    fault_ = std::move(e);
    return {Next::Fault, this};
}

// Reached when neither item rule matched: a "]" ends the list, the end of the text is EOF, and
// anything else lacks a separator.
Next Reader::element_start(int c) {
    if (c == ']') return {Next::End, this};
    if (c < 0) return fault(error_eof("EOF while parsing a list"));
    return fault(error_next("expected `,` or `]`"));
}

Next Reader::member_start(int c, bool& first) {
    if (c == '}') return {Next::End, this};
    if (c < 0) return fault(error_eof("EOF while parsing an object"));
    if (!first) return fault(error_next("expected `,` or `}`"));
    // A first member that does not start with a quote clears `first` and reports that the key must
    // be a string.
    first = false;
    return fault(error_next("key must be a string"));
}

// After a "," inside an object, where no key follows.
Next Reader::member_after_comma() {
    const int c = peek();
    if (c == '}') return fault(error_next("trailing comma"));
    if (c < 0) return fault(error_eof("EOF while parsing a value"));
    return fault(error_next("key must be a string"));
}

Status Reader::colon_failed() {
    if (peek() < 0) return error_eof("EOF while parsing an object");
    return error_next("expected `:`");
}

// Tries to close an array at a byte that was not "]": a comma and then "]" is a trailing comma,
// and any other byte is reported as trailing characters.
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

Status Reader::object_failed(Status body) {
    // When the body's error is deferred, stepping past a "}" puts the stamped position after the
    // object.
    if (unstamped_ && peek() == '}') ++i_;
    return stamp(std::move(body));
}

Status Reader::array_failed(Status body) {
    // The result is discarded: only the reader's position counts, so the deferred error is stamped
    // past the bracket when one is there.
    if (unstamped_) (void)end_array();
    return stamp(std::move(body));
}

Status Reader::end_of_document() {
    if (peek() >= 0) return error_next("trailing characters");
    return {};
}

}  // namespace tandrel::json
