#pragma once

#include <string>
#include <variant>

#include "common/result.h"
#include "json/value.h"
#include "json/writer.h"

namespace tandrel::json {
class Reader;
template <class R>
struct RecordDesc;
}  // namespace tandrel::json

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
    static Result<Trigger> from_text(json::Reader& r);       // text input form, at the value

    // Member-type hooks for the record readers (json/record.h).
    static Status json_read(json::Reader& r, Trigger& out);
    static Status json_read(const json::Value& v, Trigger& out);
};

}  // namespace tandrel::config
