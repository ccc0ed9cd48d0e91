#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "json/value.h"
#include "json/writer.h"

namespace tandrel::json {
class Reader;
template <class R>
struct RecordDesc;
}  // namespace tandrel::json

namespace tandrel::config {

// One step of a shortcut. The variant order is fixed: it is the order of the tag list.
struct Action {
    struct ActivateApp {
        std::string name;
        bool operator==(const ActivateApp&) const = default;
    };
    struct SendKeys {
        std::string combo;
        bool operator==(const SendKeys&) const = default;
    };
    struct TypeText {
        std::string text;
        bool operator==(const TypeText&) const = default;
    };
    struct Wait {
        std::uint64_t ms = 0;
        bool operator==(const Wait&) const = default;
    };
    struct RunUrl {
        std::string url;
        bool operator==(const RunUrl&) const = default;
    };
    struct ClipboardCopy {
        bool operator==(const ClipboardCopy&) const = default;
    };
    struct ClipboardPaste {
        bool operator==(const ClipboardPaste&) const = default;
    };

    std::variant<ActivateApp, SendKeys, TypeText, Wait, RunUrl, ClipboardCopy, ClipboardPaste> v;

    bool operator==(const Action&) const = default;

    void to_json(json::Writer& w) const;
    static Result<Action> from_json(const json::Value& v);  // value input form
    static Result<Action> from_text(json::Reader& r);       // text input form, at the value
    static Result<std::vector<Action>> list_from_json(const json::Value& v);
    static Result<std::vector<Action>> list_from_text(json::Reader& r);

    // Member-type hooks for the record readers (json/record.h).
    static Status json_read(json::Reader& r, Action& out);
    static Status json_read(const json::Value& v, Action& out);
};

}  // namespace tandrel::config
