/*
 * Scans the scalar parts of JSON text for Reader: the three literals, strings with their escapes
 * and UTF-8 checks, and numbers. Each method reads s_ from the cursor i_, advances it, and reports
 * failures through error_eof, error_next or error_here. scan_string returns a view into the text
 * until the first escape, and from then on builds the string in a buffer. number() keeps integers
 * exact as u64 or i64. It hands anything with a fraction, an exponent or too many digits to
 * float_number, which reparses the whole token with std::from_chars.
 */
#include <charconv>
#include <cstring>
#include <limits>

#include "json/bytes.h"
#include "json/reader.h"
#include "json/try.h"

namespace tandrel::json {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Encodes cp as one to four UTF-8 bytes; e.g. U+00E9 gives 0xc0|(0xe9>>6) = 0xc3, then
// 0x80|(0xe9&0x3f) = 0xa9. escape passes no surrogate and nothing above 0x10ffff, so the last
// branch needs no upper check.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// Eight digits are at most 99,999,999, so this sentinel never equals a real result.
constexpr std::uint64_t kNotDigits = ~std::uint64_t{0};

// The value of the eight decimal digits at i, or kNotDigits when fewer follow.
std::uint64_t eight_digits(std::string_view s, std::size_t i) {
    if (i + 8 > s.size()) return kNotDigits;
    std::uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    // ones*k repeats byte k in every lane. In the test below, '9' (0x39) plus 6 is 0x3f, whose
    // high nibble is still 3, while ':' (0x3a) becomes 0x40 and fails.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    // Every byte is 0x30..0x39: its high nibble is 3, and adding 6 keeps it 3.
    if (((x & (ones * 0xf0)) | (((x + ones * 0x06) & (ones * 0xf0)) >> 4)) != ones * 0x33)
        return kNotDigits;
    x -= ones * '0';
    // Pairs, then quads, then all eight (the first digit is the lowest byte).
    x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
    // For "12345678" the pair step leaves 12, 34, 56 and 78 in 16-bit lanes, this step leaves 1234
    // and 5678, and the last step gives 12345678.
    x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
    return (x * 10000 + (x >> 32)) & 0xffffffffu;
}

bool is_low_surrogate(std::uint32_t cp) {
    return cp >= 0xdc00 && cp <= 0xdfff;
}
bool is_high_surrogate(std::uint32_t cp) {
    return cp >= 0xd800 && cp <= 0xdbff;
}

// Whether a number whose double overflowed or underflowed was large: the decimal exponent of
// its first significant digit is positive.
bool overflowed(std::string_view tok) {
    // mag counts the integer digits from the first nonzero one, or is minus the zeros after the
    // point when the integer part is zero. So "1e400" gives 1+400 > 0 (overflow), and "0.001e-400"
    // gives -2-400 (underflow). tok comes from float_number, so it is nonempty and a digit follows
    // any exponent sign.
    std::size_t i = tok.front() == '-' ? 1 : 0;
    long long mag = 0;
    while (i < tok.size() && is_digit(tok[i])) {
        if (mag > 0 || tok[i] != '0') ++mag;
        ++i;
    }
    if (i < tok.size() && tok[i] == '.') {
        ++i;
        while (mag == 0 && i < tok.size() && tok[i] == '0') {
            --mag;
            ++i;
        }
    }
    std::size_t e = tok.find_first_of("eE");
    long long exp = 0;
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        bool neg = tok[j] == '-';
        if (tok[j] == '-' || tok[j] == '+') ++j;
        // Reading stops once exp reaches a billion, which keeps the long long from overflowing;
        // only the sign of mag+exp matters.
        for (; j < tok.size() && exp < 1'000'000'000; ++j)
            exp = exp * 10 + (tok[j] - '0');
        if (neg) exp = -exp;
    }
    return mag + exp > 0;
}

}  // namespace

Status Reader::literal(std::string_view word) {
    for (char w : word) {
        if (i_ >= s_.size()) return error_eof("EOF while parsing a value");
        if (s_[i_] != w) return error_next("expected ident");
        ++i_;
    }
    return {};
}

// The view may point into scratch_, so it holds only until the next string scanned through
// scratch_ needs a copy.
Result<std::string_view> Reader::key() {
    std::string_view v;
    TANDREL_TRY(scan_string(v));
    return v;
}

Status Reader::scan_string(std::string_view& out) {
    return scan_string(out, scratch_);
}

// At the opening quote. The result views the text itself unless an escape forced a copy
// into `buf`.
Status Reader::scan_string(std::string_view& out, std::string& buf) {
    ++i_;
    const std::size_t start = i_;
    // run marks the start of the plain stretch not yet appended to buf.
    std::size_t run = start;
    bool copied = false;
    for (;;) {
        i_ = find_special(s_, i_);
        if (i_ >= s_.size()) return error_eof("EOF while parsing a string");
        auto c = static_cast<unsigned char>(s_[i_]);
        if (c == '"') {
            if (copied) {
                buf.append(s_.data() + run, i_ - run);
                out = buf;
            } else {
                out = s_.substr(start, i_ - start);
            }
            ++i_;
            return {};
        }
        if (c >= 0x80) {
            // A run of non-ASCII characters is checked here, not one per scan.
            do {
                const std::size_t len = utf8_length(s_, i_);
                if (len == 0) return error_next("invalid unicode code point");
                i_ += len;
            } while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) >= 0x80);
            continue;
        }
        if (c < 0x20)
            return error_next("control character (\\u0000-\\u001F) found while parsing a string");
        // buf is cleared only when this string needs it, so a string without escapes leaves an
        // earlier result in buf intact.
        if (!copied) {
            buf.clear();
            copied = true;
        }
        // For "a\nb", "a" is appended here, escape adds a newline, run moves past the n, and the
        // closing quote appends "b".
        buf.append(s_.data() + run, i_ - run);
        ++i_;
        TANDREL_TRY(escape(buf));
        run = i_;
    }
}

// After a backslash.
Status Reader::escape(std::string& buf) {
    if (i_ >= s_.size()) return error_eof("EOF while parsing a string");
    char c = s_[i_++];
    switch (c) {
        case '"':
            buf += '"';
            return {};
        case '\\':
            buf += '\\';
            return {};
        case '/':
            buf += '/';
            return {};
        case 'b':
            buf += '\b';
            return {};
        case 'f':
            buf += '\f';
            return {};
        case 'n':
            buf += '\n';
            return {};
        case 'r':
            buf += '\r';
            return {};
        case 't':
            buf += '\t';
            return {};
        case 'u':
            break;
        default:
            return error_here("invalid escape");
    }
    auto cp = hex4();
    if (!cp.ok()) return std::move(cp).take_error();
    std::uint32_t code = *cp;
    // A low surrogate with no high one before it is rejected.
    if (is_low_surrogate(code)) return error_here("lone leading surrogate in hex escape");
    if (is_high_surrogate(code)) {
        for (char want : {'\\', 'u'}) {
            if (i_ >= s_.size()) return error_eof("EOF while parsing a string");
            if (s_[i_] != want) return error_next("unexpected end of hex escape");
            ++i_;
        }
        auto lo = hex4();
        if (!lo.ok()) return std::move(lo).take_error();
        if (!is_low_surrogate(*lo)) return error_here("lone leading surrogate in hex escape");
        code = 0x10000 + ((code - 0xd800) << 10) + (*lo - 0xdc00);
    }
    append_utf8(buf, code);
    return {};
}

Result<std::uint32_t> Reader::hex4() {
    // Reads exactly four hex digits in either case, most significant first, so "00e9" gives 0xe9.
    // A bad digit is reported before it is consumed.
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        if (i_ >= s_.size()) return error_eof("EOF while parsing a string");
        char c = s_[i_];
        std::uint32_t d;
        if (is_digit(c)) {
            d = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return error_next("invalid escape");
        }
        v = v * 16 + d;
        ++i_;
    }
    return v;
}

// At "-" or a digit. Integers that fit are kept exact; everything else is a double.
Result<Number> Reader::number() {
    const std::size_t start = i_;
    const bool neg = s_[i_] == '-';
    if (neg) ++i_;
    if (i_ >= s_.size()) return error_eof("EOF while parsing a value");
    std::uint64_t mag = 0;
    bool overflow = false;
    if (s_[i_] == '0') {
        ++i_;
        // A leading zero may not be followed by more digits, so "01" is invalid.
        if (i_ < s_.size() && is_digit(s_[i_])) return error_next("invalid number");
    } else if (is_digit(s_[i_])) {
        // Nineteen digits always fit; only longer numbers need the range check.
        const std::size_t first = i_;
        // At most two eight-digit chunks are taken (i_-first is 0, then 8, and 16 exceeds 11),
        // then single digits up to 19 in all. A 20-digit number meets the checked loop only at its
        // last digit.
        for (std::uint64_t word; i_ - first <= 11 && (word = eight_digits(s_, i_)) != kNotDigits;
             i_ += 8)
            mag = mag * 100'000'000 + word;
        for (; i_ < s_.size() && is_digit(s_[i_]) && i_ - first < 19; ++i_)
            mag = mag * 10 + static_cast<std::uint64_t>(s_[i_] - '0');
        constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
        for (; i_ < s_.size() && is_digit(s_[i_]); ++i_) {
            auto d = static_cast<std::uint64_t>(s_[i_] - '0');
            // Once a digit would overflow, later digits are still consumed but ignored, and the
            // token then goes to float_number.
            if (overflow || mag > (max - d) / 10)
                overflow = true;
            else
                mag = mag * 10 + d;
        }
    } else {
        return error_next("invalid number");
    }
    if (overflow || (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')))
        return float_number(start);
    if (!neg) return Number::from_u64(mag);
    if (mag == 0) return Number::from_f64(-0.0);
    // 0-mag wraps in unsigned arithmetic, so the cast yields -mag; mag = 2^63 gives the i64
    // minimum, and anything larger becomes a double.
    if (mag <= (std::uint64_t{1} << 63))
        return Number::from_i64(static_cast<std::int64_t>(0 - mag));
    return float_number(start);
}

// After the integer part of the number that began at start.
Result<Number> Reader::float_number(std::size_t start) {
    // Each part needs at least one digit, so "1." and "1e" fail here.
    auto digits = [&]() -> Status {
        if (i_ >= s_.size()) return error_eof("EOF while parsing a value");
        if (!is_digit(s_[i_])) return error_next("invalid number");
        while (i_ < s_.size() && is_digit(s_[i_]))
            ++i_;
        return {};
    };
    if (i_ < s_.size() && s_[i_] == '.') {
        ++i_;
        TANDREL_TRY(digits());
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
        ++i_;
        if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
        TANDREL_TRY(digits());
    }
    std::string_view tok = s_.substr(start, i_ - start);
    double d = 0;
    // std::from_chars reads the sign, fraction and exponent of the whole token in its general
    // format.
    auto res = std::from_chars(tok.data(), tok.data() + tok.size(), d);
    // On out of range, from_chars leaves d unchanged, so underflow must set a zero with the
    // token's sign; overflow is an error.
    if (res.ec == std::errc::result_out_of_range) {
        if (overflowed(tok)) return error_here("number out of range");
        d = tok.front() == '-' ? -0.0 : 0.0;
    }
    return Number::from_f64(d);
}

}  // namespace tandrel::json
