/*
 * Maps Trigger to and from tagged JSON objects the same way Action is mapped. The tags, field
 * tables and descriptors line up with the alternatives of Trigger::v, one TaggedUnion writes and
 * reads it, and the public read forms forward to the generic readers.
 */
#include "config/trigger.h"

#include "json/tagged.h"

namespace tandrel::config {

namespace {

using json::required;

const json::Field<Trigger::Hotkey> kHotkey[] = {required<&Trigger::Hotkey::combo>("combo")};
const json::Field<Trigger::Hotstring> kHotstring[] = {
    required<&Trigger::Hotstring::match>("match"),
    required<&Trigger::Hotstring::replace>("replace"),
};

// The order must match Hotkey, then Hotstring, in Trigger::v; a Hotstring needs both match and
// replace.
constexpr std::string_view kTags[] = {"hotkey", "hotstring"};

const json::TaggedUnion kUnion{
    json::UnionDesc{"internally tagged enum Trigger", kTags},
    std::tuple{
        json::RecordDesc<Trigger::Hotkey>{
            "", kHotkey, "struct variant Trigger::Hotkey with 1 element", "1 element in sequence"},
        json::RecordDesc<Trigger::Hotstring>{"", kHotstring,
                                             "struct variant Trigger::Hotstring with 2 elements",
                                             "2 elements in sequence"},
    },
};

}  // namespace

void Trigger::to_json(json::Writer& w) const {
    kUnion.write(w, v);
}

Status Trigger::json_read(json::Reader& r, Trigger& out) {
    return kUnion.read(r, out.v);
}

Status Trigger::json_read(const json::Value& v, Trigger& out) {
    return kUnion.read(v, out.v);
}

Result<Trigger> Trigger::from_json(const json::Value& v) {
    return json::read_value<Trigger>(v);
}
Result<Trigger> Trigger::from_text(json::Reader& r) {
    return json::read_at<Trigger>(r);
}

}  // namespace tandrel::config
