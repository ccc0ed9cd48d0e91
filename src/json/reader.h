#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/bytes.h"
#include "json/value.h"

namespace tandrel::json {

// Opening the 128th nested array or object fails.
inline constexpr int kMaxDepth = 128;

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
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return static_cast<unsigned char>(c);
            ++i_;
            if (c == '\n') i_ = skip_blanks(s_, i_);  // indentation, a word at a time
        }
        return -1;
    }

    // At "{": whether the object's first key is written exactly as `quoted`, quotes included.
    bool first_key_is(std::string_view quoted) const {
        std::size_t j = i_ + 1;
        while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\n' || s_[j] == '\t' || s_[j] == '\r'))
            ++j;
        return s_.substr(j, quoted.size()) == quoted;
    }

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
    Status defer(Status s);
    // Adds the current position to a failure marked by defer().
    Status stamp(Status s);

    // Scalars at the next byte (white space already skipped by peek()).
    Status string(std::string& out);
    Result<std::string_view> key();  // valid until the next string is read
    Result<Number> number();
    Status literal(std::string_view word);
    Result<Value> value();
    Status skip_value();  // no nesting limit: an explicit stack
    // The value here is not what was expected: consumes a scalar, stops before "[" / "{".
    Error invalid_type(std::string_view expected);

    // Typed scalars: the value here must be of the expected type.
    Status read_string(std::string& out, std::string_view expected);
    Status read_bool(bool& out, std::string_view expected);
    Result<Number> read_number(std::string_view expected);

    // Containers. enter() consumes the "[" or "{" at the next byte.
    Status enter();
    void leave() { --depth_; }
    // True when an element follows (placed at it); false at "]", which is left unread.
    Result<bool> next_element(bool& first);
    // True when a member follows (placed at its key); false at "}", left unread.
    Result<bool> next_member(bool& first);
    Status colon();
    // Consume the closing bracket; a failure of the body marked by defer() is stamped after
    // the attempt to finish.
    Status finish_object(Status body);
    Status finish_array(Status body);

    // After the document: only white space may follow.
    Status end_of_document();

private:
    Error at(std::string_view text, std::size_t index) const;
    Status end_array();
    Status scan_string(std::string_view& out);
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
    std::string scratch_;
    std::vector<Value> stack_;  // elements of the arrays being read
};

}  // namespace tandrel::json
