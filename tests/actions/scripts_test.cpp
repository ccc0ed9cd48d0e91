#include "actions/scripts.h"

#include <gtest/gtest.h>

#include <string>

#include "actions/escapes.h"

namespace tandrel::actions {
namespace {

std::size_t length_without_placeholders(std::string_view t) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = t.find("{}", at)) != std::string_view::npos; at += 2)
        ++n;
    return t.size() - 2 * n;
}

TEST(ScriptTemplates, HaveTheirLengthsAndPlaceholders) {
    EXPECT_EQ(length_without_placeholders(APP_ACTIVATE_TEMPLATE), 252u);
    EXPECT_EQ(length_without_placeholders(SEND_KEYS_TEMPLATE), 164u);
    EXPECT_EQ(length_without_placeholders(START_PROCESS_TEMPLATE), 34u);
    EXPECT_EQ(APP_ACTIVATE_TEMPLATE.find('\r'), std::string_view::npos);
    EXPECT_EQ(SEND_KEYS_TEMPLATE.find('\r'), std::string_view::npos);
}

TEST(ScriptTemplates, FillByteForByte) {
    EXPECT_EQ(fill_template(APP_ACTIVATE_TEMPLATE, escape_ps_quotes("Bob's {Notes}")),
              "\n"
              "$ErrorActionPreference = 'Stop'\n"
              "$wshell = New-Object -ComObject WScript.Shell\n"
              "try {\n"
              "  $wshell.AppActivate('Bob''s {Notes}') | Out-Null\n"
              "} catch {\n"
              "  # Fall back: try Start-Process by name (works for installed apps).\n"
              "  Start-Process 'Bob''s {Notes}' -ErrorAction SilentlyContinue\n"
              "}\n");
    EXPECT_EQ(fill_template(SEND_KEYS_TEMPLATE, "^+{TAB}"),
              "\n"
              "$ErrorActionPreference = 'Stop'\n"
              "[System.Reflection.Assembly]::LoadWithPartialName('System.Windows.Forms') | "
              "Out-Null\n"
              "[System.Windows.Forms.SendKeys]::SendWait('^+{TAB}')\n");
    EXPECT_EQ(fill_template(START_PROCESS_TEMPLATE, "https://x.test/?q={}"),
              "Start-Process 'https://x.test/?q={}' -ErrorAction Stop");
}

TEST(ReplaceAll, DoesNotSearchTheInsertedText) {
    EXPECT_EQ(replace_all("a%X%b%X%", "%X%", "%X%%X%"), "a%X%%X%b%X%%X%");
    EXPECT_EQ(replace_all("none", "%X%", "y"), "none");
    EXPECT_EQ(replace_all("%X%", "%X%", ""), "");
}

}  // namespace
}  // namespace tandrel::actions
