#pragma once

#include <string>
#include <variant>

#include "common/result.h"
#include "json/value.h"
#include "json/writer.h"

namespace tandrel::config {

// What starts a shortcut: a hot key, or a hot string (stored, never armed).
struct Trigger {
    struct Hotkey {
        std::string combo;
        bool operator==(const Hotkey&) const = default;
    };
    struct Hotstring {
        std::string match;
        std::string replace;
        bool operator==(const Hotstring&) const = default;
    };

    std::variant<Hotkey, Hotstring> v;

    bool operator==(const Trigger&) const = default;

    void to_json(json::Writer& w) const;
    static Result<Trigger> from_json(const json::Value& v);  // value input form
    // The text input form lives with the record reader (json/record.h).
};

}  // namespace tandrel::config
