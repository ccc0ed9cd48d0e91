#include "json/writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "json/bytes.h"

namespace tandrel::json {

namespace {

// A line end followed by the indentation of 128 levels: any line start up to that depth is
// one copy out of it.
constexpr std::size_t kIndentTableLevels = 128;
constexpr auto kLineStart = [] {
    std::array<char, 1 + 2 * kIndentTableLevels> a{};
    a.fill(' ');
    a[0] = '\n';
    return a;
}();

// The escape of a byte below 0x20, a quote or a backslash.
std::string_view escape_of(unsigned char c, char (&buf)[6]) {
    static const char hex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            buf[0] = '\\';
            buf[1] = 'u';
            buf[2] = '0';
            buf[3] = '0';
            buf[4] = hex[c >> 4];
            buf[5] = hex[c & 0xf];
            return {buf, 6};
    }
}

}  // namespace

Writer::Writer(Layout layout) : layout_(layout) {
    out_.resize(128);
}

// Room for a chunk and the longest value that can end one, mostly: a string longer than that
// grows the buffer once, and it keeps its size for the chunks after.
Writer::Writer(Layout layout, Sink& sink, std::size_t chunk)
    : layout_(layout), sink_(&sink), chunk_(chunk) {
    out_.resize(chunk + chunk / 4);
}

void Writer::grow(std::size_t n) {
    out_.resize(std::max(out_.size() * 2, len_ + n));
}

void Writer::flush() {
    if (!sink_ || len_ == 0) return;
    sink_->put(std::string_view(out_.data(), len_));
    len_ = 0;
}

// Text that is not UTF-8 (it never comes from the reader) is written with U+FFFD in place of
// each bad byte, so that a written file always reads back.
void Writer::put_escaped(std::string_view s) {
    std::size_t run = 0;  // start of the pending unescaped run
    std::size_t i = 0;
    for (;;) {
        i = find_special(s, i);
        if (i >= s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            if (const std::size_t len = utf8_length(s, i)) {
                i += len;
                continue;
            }
        }
        put(s.substr(run, i - run));
        run = ++i;
        char buf[6];
        put(c >= 0x80 ? std::string_view("\xef\xbf\xbd") : escape_of(c, buf));
    }
    put(s.substr(run));
}

template <class Int>
void Writer::put_int(Int v) {
    char* at = room(24);
    len_ += static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at);
}

void Writer::newline_indent() {
    const auto width = static_cast<std::size_t>(depth_) * 2;
    if (width < kLineStart.size()) return put(std::string_view(kLineStart.data(), 1 + width));
    put('\n');
    for (std::size_t n = width; n > 0;) {
        const std::size_t step = std::min(n, kLineStart.size() - 1);
        put(std::string_view(kLineStart.data() + 1, step));
        n -= step;
    }
}

void Writer::before_value() {
    spill_if_full();
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0) return;
    if (!first_) put(',');
    if (layout_ == Layout::Indented) newline_indent();
    first_ = false;
}

void Writer::open(char bracket) {
    before_value();
    put(bracket);
    ++depth_;
    first_ = true;
}

void Writer::close(char bracket) {
    --depth_;
    if (!first_ && layout_ == Layout::Indented) newline_indent();
    put(bracket);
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

void Writer::before_key() {
    spill_if_full();
    if (!first_) put(',');
    if (layout_ == Layout::Indented) newline_indent();
    first_ = false;
    put('"');
}

void Writer::key(std::string_view k) {
    before_key();
    put_escaped(k);
    put(layout_ == Layout::Indented ? std::string_view("\": ") : std::string_view("\":"));
    after_key_ = true;
}

void Writer::plain_key(std::string_view k) {
    before_key();
    put(k);
    put(layout_ == Layout::Indented ? std::string_view("\": ") : std::string_view("\":"));
    after_key_ = true;
}

void Writer::null() {
    before_value();
    put("null");
}

void Writer::boolean(bool b) {
    before_value();
    put(b ? std::string_view("true") : std::string_view("false"));
}

void Writer::u64(std::uint64_t v) {
    before_value();
    put_int(v);
}

void Writer::i64(std::int64_t v) {
    before_value();
    put_int(v);
}

// JSON has no NaN or infinity; such a number is written as null rather than as broken text.
void Writer::f64(double v) {
    before_value();
    put(std::isfinite(v) ? format_double(v) : "null");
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
    put('"');
    put_escaped(s);
    put('"');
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
