#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tandrel::json {

enum class Layout { Compact, Indented };

// Streaming writer: records append their members in declaration order; the finished
// text is UTF-8. Indented: two spaces per level, ": " after keys, no final line end.
class Writer {
public:
    explicit Writer(Layout layout);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);  // the next value belongs to this key

    void null();
    void boolean(bool b);
    void u64(std::uint64_t v);
    void i64(std::int64_t v);
    void f64(double v);
    void number(const Number& n);
    void string(std::string_view s);
    void value(const Value& v);  // generic value, object keys in ascending byte order

    const std::string& text() const& { return out_; }
    std::string take() && { return std::move(out_); }

private:
    void before_value();
    void newline_indent();
    void open(char bracket);
    void close(char bracket);

    Layout layout_;
    std::string out_;
    int depth_ = 0;
    bool first_ = true;  // no element written yet at the current depth
    bool after_key_ = false;
};

// Whole-value conveniences.
std::string to_string(const Value& v, Layout layout = Layout::Compact);

// Shortest text that reads back as the same double: "1.0", "1.5", "1e20", "-0.0".
std::string format_double(double d);

}  // namespace tandrel::json
