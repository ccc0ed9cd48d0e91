#include <charconv>
#include <cmath>
#include <string>

#include "json/writer.h"

namespace tandrel::json {

// Lays out the shortest round-trip digits: plain decimals for moderate magnitudes, a whole
// number keeps ".0", and an exponent outside that band ("1e20", "1.5e-7").
std::string format_double(double d) {
    std::string out;
    if (std::signbit(d)) out += '-';
    d = std::fabs(d);
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = sci.find('e');
    std::string digits;
    digits += sci[0];
    if (e > 1) digits.append(sci.substr(2, e - 2));
    int exp10 = 0;
    std::string_view es = sci.substr(e + 1);
    if (es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp10);
    const int n = static_cast<int>(digits.size());
    const int kk = exp10 + 1;  // position of the decimal point within the digits
    if (kk - n >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(kk - n), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out.append(digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

}  // namespace tandrel::json
