#include "platform/process.h"

namespace tandrel::platform {

namespace {

// Removes a character the cut left incomplete at the end of `s`.
void drop_split_character(std::string& s) {
    std::size_t lead = s.size();
    for (int back = 0; back < 3 && lead > 0; ++back) {
        --lead;
        if ((static_cast<unsigned char>(s[lead]) & 0xC0) != 0x80) break;
    }
    if (lead == s.size()) return;
    const auto b = static_cast<unsigned char>(s[lead]);
    const std::size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (s.size() - lead < want) s.resize(lead);
}

}  // namespace

std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(arg);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');  // the closing quote must stay a quote
    out += '"';
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    // The program name is read up to the next quote, without escapes.
    std::string line = "\"" + std::string(program) + "\"";
    for (const auto& a : args) {
        line += ' ';
        line += quote_windows_argument(a);
    }
    return line;
}

std::string nul_argument_error(std::string_view program, const std::vector<std::string>& args) {
    bool nul = program.find('\0') != std::string_view::npos;
    for (const auto& a : args)
        nul = nul || a.find('\0') != std::string::npos;
    return nul ? "nul byte found in provided data" : "";
}

void StreamHead::append(const char* bytes, std::size_t n) {
    if (cut_) return;
    const std::size_t room = limit_ - text_.size();
    if (n <= room) {
        text_.append(bytes, n);
        return;
    }
    cut_ = true;
    if (limit_ == 0) return;
    text_.append(bytes, room);
    drop_split_character(text_);
    text_ += kCutMark;
}

}  // namespace tandrel::platform
