// Reads arbitrary bytes as a configuration and as a generic value. Beyond the sanitizers it
// checks that every failure names its position, that what reads writes back and reads again
// equal, and that the value input form reads what the text input form read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/records.h"
#include "json/parse.h"
#include "json/writer.h"

namespace {

using tandrel::config::AppConfig;
namespace json = tandrel::json;

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "fuzz finding: %s: %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "... at line N column M"
void expect_position(const std::string& error) {
    std::size_t at = error.rfind(" at line ");
    if (at == std::string::npos) fail("error without position", error);
    std::string_view rest = std::string_view(error).substr(at + 9);
    std::size_t col = rest.find(" column ");
    if (col == std::string_view::npos || !all_digits(rest.substr(0, col)) ||
        !all_digits(rest.substr(col + 8)))
        fail("malformed position", error);
}

void check_config(std::string_view text) {
    auto config = AppConfig::from_json_text(text);
    if (!config.ok()) {
        expect_position(config.error());
        return;
    }
    for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
        std::string written = config->to_json(layout);
        auto again = AppConfig::from_json_text(written);
        if (!again.ok()) fail("written configuration does not read", again.error());
        if (!(*again == *config)) fail("configuration changed on a round trip", written);
    }
    auto value = json::parse(text);
    if (!value.ok()) return;  // deeper than the generic limit inside skipped members
    auto from_value = AppConfig::from_json(*value);
    if (!from_value.ok()) fail("value form refuses what the text form read", from_value.error());
    if (!(*from_value == *config)) fail("the input forms read different configurations", text);
}

void check_value(std::string_view text) {
    auto value = json::parse(text);
    if (!value.ok()) {
        expect_position(value.error());
        return;
    }
    std::string written = json::to_string(*value, json::Layout::Indented);
    auto again = json::parse(written);
    if (!again.ok()) fail("written value does not read", again.error());
    if (!(*again == *value)) fail("value changed on a round trip", written);
    // The value form reading the parsed value must not crash either; whether it agrees with
    // the text form is checked from the text side (a repeated key may hide a fault here).
    (void)AppConfig::from_json(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check_config(text);
    check_value(text);
    return 0;
}
