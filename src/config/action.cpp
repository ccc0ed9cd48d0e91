/*
 * Maps the Action variant to and from JSON objects that carry their kind in a tag. The tag list,
 * the field tables and the record descriptors sit at the same positions as the variant's
 * alternatives, and one TaggedUnion built from them does all writing and reading. The public read
 * forms forward to the generic json readers, from a parsed value or from a reader at the value;
 * the list forms read a JSON array of actions.
 */
#include "config/action.h"

#include "json/tagged.h"

namespace tandrel::config {

namespace {

using json::required;
using A = Action;

const json::Field<A::ActivateApp> kActivateApp[] = {required<&A::ActivateApp::name>("name")};
const json::Field<A::SendKeys> kSendKeys[] = {required<&A::SendKeys::combo>("combo")};
const json::Field<A::TypeText> kTypeText[] = {required<&A::TypeText::text>("text")};
const json::Field<A::Wait> kWait[] = {required<&A::Wait::ms>("ms")};
const json::Field<A::RunUrl> kRunUrl[] = {required<&A::RunUrl::url>("url")};

// Position i names alternative i of Action::v, so a new action needs its tag, field table and
// descriptor added at the same place in all three lists.
constexpr std::string_view kTags[] = {"activate_app", "send_keys",      "type_text",      "wait",
                                      "run_url",      "clipboard_copy", "clipboard_paste"};

constexpr std::string_view kOne = "1 element in sequence";

// The two clipboard actions carry no fields, hence their empty tables and zero-element texts; the
// counts in the other texts match their tables' sizes.
const json::TaggedUnion kUnion{
    json::UnionDesc{"internally tagged enum Action", kTags},
    std::tuple{
        json::RecordDesc<A::ActivateApp>{"", kActivateApp,
                                         "struct variant Action::ActivateApp with 1 element", kOne},
        json::RecordDesc<A::SendKeys>{"", kSendKeys,
                                      "struct variant Action::SendKeys with 1 element", kOne},
        json::RecordDesc<A::TypeText>{"", kTypeText,
                                      "struct variant Action::TypeText with 1 element", kOne},
        json::RecordDesc<A::Wait>{"", kWait, "struct variant Action::Wait with 1 element", kOne},
        json::RecordDesc<A::RunUrl>{"", kRunUrl, "struct variant Action::RunUrl with 1 element",
                                    kOne},
        json::RecordDesc<A::ClipboardCopy>{"", {}, "", "0 elements in sequence"},
        json::RecordDesc<A::ClipboardPaste>{"", {}, "", "0 elements in sequence"},
    },
};

}  // namespace

void Action::to_json(json::Writer& w) const {
    kUnion.write(w, v);
}

Status Action::json_read(json::Reader& r, Action& out) {
    return kUnion.read(r, out.v);
}

Status Action::json_read(const json::Value& v, Action& out) {
    return kUnion.read(v, out.v);
}

Result<Action> Action::from_json(const json::Value& v) {
    return json::read_value<Action>(v);
}
Result<Action> Action::from_text(json::Reader& r) {
    return json::read_at<Action>(r);
}

Result<std::vector<Action>> Action::list_from_json(const json::Value& v) {
    return json::read_value<std::vector<Action>>(v);
}

Result<std::vector<Action>> Action::list_from_text(json::Reader& r) {
    return json::read_at<std::vector<Action>>(r);
}

}  // namespace tandrel::config
