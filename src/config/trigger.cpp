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

constexpr std::string_view kTags[] = {"hotkey", "hotstring"};
const json::UnionDesc kUnion{"internally tagged enum Trigger", kTags};

const std::tuple kVariants{
    json::RecordDesc<Trigger::Hotkey>{"", kHotkey, "struct variant Trigger::Hotkey with 1 element",
                                      "1 element in sequence"},
    json::RecordDesc<Trigger::Hotstring>{"", kHotstring,
                                         "struct variant Trigger::Hotstring with 2 elements",
                                         "2 elements in sequence"},
};

}  // namespace

void Trigger::to_json(json::Writer& w) const {
    json::write_tagged(w, kUnion, kVariants, v);
}

Status Trigger::json_read(json::Reader& r, Trigger& out) {
    return json::read_tagged(r, kUnion, kVariants, out.v);
}

Status Trigger::json_read(const json::Value& v, Trigger& out) {
    return json::read_tagged(v, kUnion, kVariants, out.v);
}

Result<Trigger> Trigger::from_json(const json::Value& v) {
    return json::read_value<Trigger>(v);
}
Result<Trigger> Trigger::from_text(json::Reader& r) {
    return json::read_at<Trigger>(r);
}

}  // namespace tandrel::config
