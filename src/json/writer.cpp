#include "json/writer.h"

#include <charconv>
#include <cmath>

#include "json/bytes.h"

namespace tandrel::json {

namespace {

// Bytes that need an escape: quote, backslash and the control characters.
bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// Text that is not UTF-8 (it never comes from the reader) is written with U+FFFD in place of
// each bad byte, so that a written file always reads back.
void append_escaped(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::size_t run = 0;  // start of the pending unescaped run
    std::size_t i = 0;
    for (;;) {
        while (i + 8 <= s.size() && plain_word(s.data() + i, true))
            i += 8;
        while (i < s.size() && !needs_escape(static_cast<unsigned char>(s[i]))) {
            if (static_cast<unsigned char>(s[i]) < 0x80) {
                ++i;
                continue;
            }
            std::size_t len = utf8_length(s, i);
            if (len == 0) break;
            i += len;
        }
        if (i >= s.size()) break;
        auto c = static_cast<unsigned char>(s[i]);
        out.append(s.data() + run, i - run);
        run = ++i;
        if (c >= 0x80) {
            out += "\xef\xbf\xbd";
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
        }
    }
    out.append(s.data() + run, s.size() - run);
}

template <class Int>
void append_int(std::string& out, Int v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace

Writer::Writer(Layout layout) : layout_(layout) {
    out_.reserve(128);
}

void Writer::newline_indent() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0) return;
    if (!first_) out_ += ',';
    if (layout_ == Layout::Indented) newline_indent();
    first_ = false;
}

void Writer::open(char bracket) {
    before_value();
    out_ += bracket;
    ++depth_;
    first_ = true;
}

void Writer::close(char bracket) {
    --depth_;
    if (!first_ && layout_ == Layout::Indented) newline_indent();
    out_ += bracket;
    first_ = false;
}

void Writer::begin_object() {
    open('{');
}
void Writer::end_object() {
    close('}');
}
void Writer::begin_array() {
    open('[');
}
void Writer::end_array() {
    close(']');
}

void Writer::key(std::string_view k) {
    if (!first_) out_ += ',';
    if (layout_ == Layout::Indented) newline_indent();
    first_ = false;
    out_ += '"';
    append_escaped(out_, k);
    out_ += layout_ == Layout::Indented ? "\": " : "\":";
    after_key_ = true;
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
}

void Writer::u64(std::uint64_t v) {
    before_value();
    append_int(out_, v);
}

void Writer::i64(std::int64_t v) {
    before_value();
    append_int(out_, v);
}

// JSON has no NaN or infinity; such a number is written as null rather than as broken text.
void Writer::f64(double v) {
    before_value();
    out_ += std::isfinite(v) ? format_double(v) : "null";
}

void Writer::number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::U64:
            return u64(n.u);
        case Number::Kind::I64:
            return i64(n.i);
        case Number::Kind::F64:
            return f64(n.f);
    }
}

void Writer::string(std::string_view s) {
    before_value();
    out_ += '"';
    append_escaped(out_, s);
    out_ += '"';
}

void Writer::value(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return null();
        case Value::Kind::Bool:
            return boolean(v.as_bool());
        case Value::Kind::Number:
            return number(v.as_number());
        case Value::Kind::String:
            return string(v.as_string());
        case Value::Kind::Array:
            begin_array();
            for (const Value& e : v.as_array())
                value(e);
            return end_array();
        case Value::Kind::Object:
            begin_object();
            for (const auto& [k, e] : v.as_object()) {
                key(k);
                value(e);
            }
            return end_object();
    }
}

std::string to_string(const Value& v, Layout layout) {
    Writer w(layout);
    w.value(v);
    return std::move(w).take();
}

}  // namespace tandrel::json
