#include "shell/gtk/downloads.h"

#include <gtest/gtest.h>

namespace tandrel::shell::gtk {
namespace {

// The disposition type is a case-insensitive token before any parameters.
TEST(Downloads, AttachmentIsTheDispositionTypeAlone) {
    const std::pair<const char*, bool> cases[] = {
        {"attachment", true},
        {"Attachment; filename=notes.txt", true},
        {" \tATTACHMENT ;filename=\"a;b\"", true},
        {"attachment;", true},
        {"inline", false},
        {"inline; filename=attachment", false},
        {"attachments", false},
        {"attach ment", false},
        {"", false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(is_attachment(value), expected) << value;
}

}  // namespace
}  // namespace tandrel::shell::gtk
