#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tandrel::json {

enum class Layout { Compact, Indented };

// Takes a writer's text piece by piece, so a large document need not be held whole. The first
// failure of the place it goes is the sink's to keep; the writer itself never fails.
class Sink {
public:
    virtual void put(std::string_view bytes) = 0;

protected:
    ~Sink() = default;
};

// Streaming writer: records append their members in declaration order; the finished
// text is UTF-8. Indented: two spaces per level, ": " after keys, no final line end.
class Writer {
public:
    explicit Writer(Layout layout);
    // Hands the text to `sink` whenever about `chunk` bytes are ready, and the rest on flush();
    // text() then holds only what is not handed over yet.
    Writer(Layout layout, Sink& sink, std::size_t chunk);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);  // the next value belongs to this key
    // A key that needs no escape: no quote, backslash or control character (a record's own).
    void plain_key(std::string_view k);

    void null();
    void boolean(bool b);
    void u64(std::uint64_t v);
    void i64(std::int64_t v);
    void f64(double v);
    void number(const Number& n);
    void string(std::string_view s);
    void value(const Value& v);  // generic value, object keys in ascending byte order

    // The text so far (what a sink has not taken yet).
    const std::string& text() & {
        out_.resize(len_);
        return out_;
    }
    std::string take() && {
        out_.resize(len_);
        return std::move(out_);
    }
    void flush();

private:
    // The text is built straight into the buffer, whose whole size is room: a value is a few
    // copies of known length, not a string append per piece.
    [[gnu::always_inline]] char* room(std::size_t n) {
        if (out_.size() - len_ < n) grow(n);
        return out_.data() + len_;
    }
    [[gnu::always_inline]] void put(char c) {
        *room(1) = c;
        ++len_;
    }
    // Most pieces are short: those are copied as two overlapping words, without a call.
    [[gnu::always_inline]] void put(std::string_view s) {
        const std::size_t n = s.size();
        char* to = room(n);
        const char* from = s.data();
        if (n >= 8 && n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n != 0) {
            std::memcpy(to, from, n);
        }
        len_ += n;
    }
    void grow(std::size_t n);
    void put_escaped(std::string_view s);
    template <class Int>
    void put_int(Int v);

    void before_value();
    void newline_indent();
    void open(char bracket);
    void close(char bracket);
    void before_key();
    void spill_if_full() {
        if (len_ >= chunk_) flush();
    }

    Layout layout_;
    std::string out_;  // its first len_ bytes are the text
    std::size_t len_ = 0;
    Sink* sink_ = nullptr;
    std::size_t chunk_ = static_cast<std::size_t>(-1);
    int depth_ = 0;
    bool first_ = true;  // no element written yet at the current depth
    bool after_key_ = false;
};

// Whole-value conveniences.
std::string to_string(const Value& v, Layout layout = Layout::Compact);

// Shortest text that reads back as the same double: "1.0", "1.5", "1e20", "-0.0".
std::string format_double(double d);

}  // namespace tandrel::json
