#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/bytes.h"
#include "json/try.h"
#include "json/value.h"

namespace tandrel::json {

// Opening the 128th nested array or object fails.
inline constexpr int kMaxDepth = 128;

class Reader;

// What next_element() or next_member() found: another item, the closing bracket, or a fault
// whose text the reader keeps until it is taken. Used like Result<bool>, but trivially
// destructible, which keeps the loops over members free of destructor calls.
class Next {
public:
    enum State : std::uint8_t { Item, End, Fault };
    Next(State state, Reader* reader) : state_(state), reader_(reader) {}
    bool ok() const { return state_ != Fault; }
    bool operator*() const { return state_ == Item; }
    Error take_error() &&;

private:
    State state_;
    Reader* reader_;
};

// Text input: one pass over a whole text with a plain byte index. Every error it creates
// ends in " at line L column C". Errors that belong past a closing bracket (missing members,
// a short array form, stage-two union errors) are marked with defer(); the enclosing
// container stamps them once it has tried to finish itself (see finish_object /
// finish_array). Everything else is positioned where the reader stands when it finds it.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Skips white space; the next byte, or -1 at the end of the text.
    int peek() {
        if (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c > ' ') return c;
        }
        return peek_after_space();
    }

    // At "{": when the object's first key is written exactly as `quoted`, quotes included,
    // the index just past it; else 0.
    std::size_t after_first_key(std::string_view quoted) const {
        const std::size_t j = skip_space(s_, i_ + 1);
        if (j + quoted.size() > s_.size() || !same_text(s_.substr(j, quoted.size()), quoted))
            return 0;
        return j + quoted.size();
    }
    // Moves ahead to an index found by after_first_key() (after enter()).
    void jump(std::size_t index) { i_ = index; }

    // At a string's opening quote: when the string is written as exactly `plain` between
    // quotes, steps past it. `plain` holds no quote, backslash or control byte.
    bool take_plain(std::string_view plain) {
        const std::size_t end = i_ + 1 + plain.size();
        if (end >= s_.size() || s_[end] != '"' ||
            !same_text(s_.substr(i_ + 1, plain.size()), plain))
            return false;
        i_ = end + 1;
        return true;
    }

    // Errors: through the byte just consumed, through the next (peeked) byte, at the end.
    Error error_here(std::string_view text) const { return at(text, i_); }
    Error error_next(std::string_view text) const { return at(text, i_ + 1); }
    Error error_eof(std::string_view text) const { return at(text, s_.size()); }
    // Gives a failed status the current position now.
    Status here(Status s) const;
    // Marks a failed status as still lacking a position.
    Status defer(Status s) {
        if (!s.ok()) unstamped_ = true;
        return s;
    }
    // Adds the current position to a failure marked by defer().
    Status stamp(Status s);

    // Scalars at the next byte (white space already skipped by peek()).
    // An escaped string is decoded straight into `out`.
    Status string(std::string& out) {
        std::string_view v;
        TANDREL_TRY(scan_string(v, out));
        if (v.data() != out.data()) out.assign(v.data(), v.size());
        return {};
    }
    Result<std::string_view> key();  // valid until the next string is read
    Result<Number> number();
    Status literal(std::string_view word);
    Result<Value> value();
    Status skip_value();  // no nesting limit: an explicit stack
    // The value here is not what was expected: consumes a scalar, stops before "[" / "{".
    Error invalid_type(std::string_view expected);

    // Typed scalars: the value here must be of the expected type.
    Status read_string(std::string& out, std::string_view expected) {
        if (peek() == '"') return string(out);
        return invalid_type(expected);
    }
    Status read_bool(bool& out, std::string_view expected);
    Result<Number> read_number(std::string_view expected);

    // Containers. enter() consumes the "[" or "{" at the next byte.
    Status enter() {
        if (depth_ + 1 >= kMaxDepth) return error_next("recursion limit exceeded");
        ++depth_;
        ++i_;
        return {};
    }
    void leave() { --depth_; }
    // True when an element follows (placed at it); false at "]", which is left unread.
    Next next_element(bool& first) {
        int c = peek();
        if (!first && c == ',') {
            ++i_;
            if (peek() != ']') return {Next::Item, this};
            return fault(error_next("trailing comma"));
        }
        if (first && c != ']' && c >= 0) {
            first = false;
            return {Next::Item, this};
        }
        return element_start(c);
    }
    // True when a member follows (placed at its key); false at "}", left unread.
    Next next_member(bool& first) {
        int c = peek();
        if (!first && c == ',') {
            ++i_;
            if (peek() == '"') return {Next::Item, this};
            return member_after_comma();
        }
        if (first && c == '"') {
            first = false;
            return {Next::Item, this};
        }
        return member_start(c, first);
    }
    Error take_fault() { return std::move(fault_); }
    Status colon() {
        if (peek() == ':') {
            ++i_;
            // The one blank an indented text puts before the value.
            if (i_ + 1 < s_.size() && s_[i_] == ' ' && static_cast<unsigned char>(s_[i_ + 1]) > ' ')
                ++i_;
            return {};
        }
        return colon_failed();
    }
    // Consume the closing bracket; a failure of the body (taken from `body`) marked by defer()
    // is stamped after the attempt to finish.
    Status finish_object(Status& body) {
        if (!body.ok()) return object_failed(std::move(body));
        if (peek() == '}') ++i_;
        return {};
    }
    Status finish_array(Status& body) {
        if (!body.ok()) return array_failed(std::move(body));
        if (peek() == ']') {
            ++i_;
            return {};
        }
        return end_array();
    }

    // After the document: only white space may follow.
    Status end_of_document();

private:
    Error at(std::string_view text, std::size_t index) const;
    int peek_after_space();
    Status end_array();
    // The rarer turns of next_element, next_member, colon and finish_object.
    Next fault(Error e);
    Next element_start(int c);
    Next member_start(int c, bool& first);
    Next member_after_comma();
    Status colon_failed();
    Status object_failed(Status body);
    Status array_failed(Status body);
    Status scan_string(std::string_view& out);
    Status scan_string(std::string_view& out, std::string& buf);
    Status escape(std::string& buf);
    Result<std::uint32_t> hex4();
    Result<Number> float_number(std::size_t start);
    Result<Value> array_value();
    Result<Value> object_value();
    Status skip_scalar(int c);
    Status skip_key(bool after_comma);

    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = 0;
    bool unstamped_ = false;
    Error fault_;  // the fault a Next reported, until taken
    std::string scratch_;
    std::vector<Value> stack_;  // elements of the arrays being read
};

inline Error Next::take_error() && {
    return reader_->take_fault();
}

}  // namespace tandrel::json
