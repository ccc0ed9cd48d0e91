// The vtable positions and interface IDs the shell relies on, written down from the interface
// fact sheet and checked against our declarations when this file compiles.

#include <gtest/gtest.h>

#include "shell/windows/webview2_abi.h"

namespace wv2 = tandrel::shell::windows::wv2;

namespace {

// Converts one hexadecimal digit character to its value. Digits come from subtracting '0'. For
// letters, OR-ing with 0x20 lowercases an uppercase letter, so 'B' and 'b' both give 'b' - 'a' +
// 10 = 11. Nothing is checked, so a character that is not a hex digit yields a meaningless value
// rather than an error.
constexpr unsigned hex(char c) {
    return c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
}

// Reads `digits` hex characters starting at index `from` and accumulates them most significant
// first. For example, reading "0462" gives ((0*16+4)*16+6)*16+2 = 0x462. There is no bounds check,
// so the caller's offsets must stay inside the text.
constexpr unsigned long long field(const char* s, int from, int digits) {
    unsigned long long v = 0;
    for (int i = 0; i < digits; ++i)
        v = v * 16 + hex(s[from + i]);
    return v;
}

// "76eceacb-0462-4d94-ac83-423a6793775e" as the GUID it names.
constexpr bool same_iid(const GUID& g, const char* text) {
    // Data1, Data2 and Data3 come from characters 0–7, 9–12 and 14–17. These ranges skip the
    // dashes at positions 8 and 13. Any mismatch stops the comparison early.
    if (g.Data1 != field(text, 0, 8) || g.Data2 != field(text, 9, 4) ||
        g.Data3 != field(text, 14, 4))
        return false;
    // These are the starting offsets of the eight Data4 bytes, each two characters wide. Two bytes
    // come from the fourth group (19 and 21). The remaining six come from the last group (24
    // through 34), stepping over the dash at 23.
    const int at[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    // Each Data4 byte is compared separately, so a GUID that differs only in its last byte still
    // fails.
    for (int i = 0; i < 8; ++i)
        if (g.Data4[i] != field(text, at[i], 2)) return false;
    return true;
}

// Each use becomes a compile-time check that the position TANDREL_WV2_SLOT reports for the method
// matches the expected number. The message "Vtbl::method" names the failing entry, so a wrong
// declaration breaks the build rather than a call at runtime.
#define SLOT(Vtbl, method, expected) \
    static_assert(TANDREL_WV2_SLOT(wv2::Vtbl, method) == expected, #Vtbl "::" #method)

// IUnknown comes first everywhere.
SLOT(EnvironmentVtbl, QueryInterface, 0);
SLOT(EnvironmentVtbl, AddRef, 1);
SLOT(EnvironmentVtbl, Release, 2);

// The environment's first own method takes slot 3, directly after the three IUnknown entries.
SLOT(EnvironmentVtbl, CreateCoreWebView2Controller, 3);

// The expected numbers have gaps, so only the listed methods are pinned. An entry inserted or
// dropped anywhere before one of them still shifts it and fails here.
SLOT(ControllerVtbl, put_IsVisible, 4);
SLOT(ControllerVtbl, put_Bounds, 6);
SLOT(ControllerVtbl, MoveFocus, 12);
SLOT(ControllerVtbl, NotifyParentWindowPositionChanged, 23);
SLOT(ControllerVtbl, Close, 24);
SLOT(ControllerVtbl, get_CoreWebView2, 25);
SLOT(ControllerVtbl, put_DefaultBackgroundColor, 27);  // ICoreWebView2Controller2
// A size of 28 pointers means the table ends right after slot 27, the last Controller2 method
// checked above. Any extra or missing entry changes the size and fails the build.
static_assert(sizeof(wv2::ControllerVtbl) == 28 * sizeof(void*));

SLOT(WebViewVtbl, get_Settings, 3);
SLOT(WebViewVtbl, get_Source, 4);
SLOT(WebViewVtbl, Navigate, 5);
SLOT(WebViewVtbl, add_NavigationStarting, 7);
SLOT(WebViewVtbl, add_ContentLoading, 9);
SLOT(WebViewVtbl, add_NavigationCompleted, 15);
SLOT(WebViewVtbl, add_FrameNavigationStarting, 17);
SLOT(WebViewVtbl, add_ProcessFailed, 25);
SLOT(WebViewVtbl, AddScriptToExecuteOnDocumentCreated, 27);
SLOT(WebViewVtbl, PostWebMessageAsJson, 32);
SLOT(WebViewVtbl, add_WebMessageReceived, 34);
SLOT(WebViewVtbl, add_NewWindowRequested, 44);

SLOT(SettingsVtbl, put_IsScriptEnabled, 4);
SLOT(SettingsVtbl, put_IsWebMessageEnabled, 6);
SLOT(SettingsVtbl, put_AreDevToolsEnabled, 12);
SLOT(SettingsVtbl, put_AreHostObjectsAllowed, 16);
SLOT(SettingsVtbl, put_IsZoomControlEnabled, 18);

SLOT(WebMessageReceivedEventArgsVtbl, get_Source, 3);
SLOT(WebMessageReceivedEventArgsVtbl, TryGetWebMessageAsString, 5);

SLOT(NewWindowRequestedEventArgsVtbl, get_Uri, 3);
SLOT(NewWindowRequestedEventArgsVtbl, put_Handled, 6);
SLOT(NewWindowRequestedEventArgsVtbl, get_IsUserInitiated, 8);

SLOT(ContentLoadingEventArgsVtbl, get_IsErrorPage, 3);
SLOT(ContentLoadingEventArgsVtbl, get_NavigationId, 4);
SLOT(NavigationStartingEventArgsVtbl, get_Uri, 3);
SLOT(NavigationStartingEventArgsVtbl, get_NavigationId, 9);
SLOT(NavigationCompletedEventArgsVtbl, get_NavigationId, 5);
SLOT(ProcessFailedEventArgsVtbl, get_ProcessFailedKind, 3);

// Every handler's Invoke is expected at slot 3, the first position after IUnknown.
SLOT(EnvironmentCompletedHandlerVtbl, Invoke, 3);
SLOT(ControllerCompletedHandlerVtbl, Invoke, 3);
SLOT(AddScriptCompletedHandlerVtbl, Invoke, 3);
SLOT(WebMessageReceivedEventHandlerVtbl, Invoke, 3);
SLOT(NewWindowRequestedEventHandlerVtbl, Invoke, 3);
SLOT(ContentLoadingEventHandlerVtbl, Invoke, 3);
SLOT(NavigationStartingEventHandlerVtbl, Invoke, 3);
SLOT(NavigationCompletedEventHandlerVtbl, Invoke, 3);
SLOT(ProcessFailedEventHandlerVtbl, Invoke, 3);

// Structs passed by value.
static_assert(sizeof(wv2::EventRegistrationToken) == 8);
// Color must be exactly four bytes, with A at the first byte and B at the last.
static_assert(sizeof(wv2::Color) == 4 && offsetof(wv2::Color, A) == 0 &&
              offsetof(wv2::Color, B) == 3);
// RECT is expected to be four 4-byte fields with no padding.
static_assert(sizeof(RECT) == 16);

// Released-SDK interface IDs.
static_assert(same_iid(wv2::kIidEnvironment, "b96d755e-0319-4e92-a296-23436f46a1fc"));
static_assert(same_iid(wv2::kIidController, "4d00c0d1-9434-4eb6-8078-8697a560334f"));
static_assert(same_iid(wv2::kIidController2, "c979903e-d4ca-4228-92eb-47ee3fa96eab"));
static_assert(same_iid(wv2::kIidWebView, "76eceacb-0462-4d94-ac83-423a6793775e"));
static_assert(same_iid(wv2::kIidSettings, "e562e4f0-d7fa-43ac-8d71-c05150499f00"));
static_assert(same_iid(wv2::kIidEnvironmentCompletedHandler,
                       "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d"));
static_assert(same_iid(wv2::kIidControllerCompletedHandler,
                       "6c4819f3-c9b7-4260-8127-c9f5bde7f68c"));
static_assert(same_iid(wv2::kIidAddScriptCompletedHandler, "b99369f3-9b11-47b5-bc6f-8e7895fcea17"));
static_assert(same_iid(wv2::kIidWebMessageReceivedEventHandler,
                       "57213f19-00e6-49fa-8e07-898ea01ecbd2"));
static_assert(same_iid(wv2::kIidWebMessageReceivedEventArgs,
                       "0f99a40c-e962-4207-9e92-e3d542eff849"));
static_assert(same_iid(wv2::kIidNewWindowRequestedEventHandler,
                       "d4c185fe-c81c-4989-97af-2d3fa7ab5651"));
static_assert(same_iid(wv2::kIidNewWindowRequestedEventArgs,
                       "34acb11c-fc37-4418-9132-f9c21d1eafb9"));
static_assert(same_iid(wv2::kIidContentLoadingEventHandler,
                       "364471e7-f2be-4910-bdba-d72077d51c4b"));
static_assert(same_iid(wv2::kIidContentLoadingEventArgs, "0c8a1275-9b6b-4901-87ad-70df25bafa6e"));
static_assert(same_iid(wv2::kIidNavigationStartingEventHandler,
                       "9adbe429-f36d-432b-9ddc-f8881fbd76e3"));
static_assert(same_iid(wv2::kIidNavigationStartingEventArgs,
                       "5b495469-e119-438a-9b18-7604f25f2e49"));
static_assert(same_iid(wv2::kIidNavigationCompletedEventHandler,
                       "d33a35bf-1c49-4f98-93ab-006e0533fe1c"));
static_assert(same_iid(wv2::kIidNavigationCompletedEventArgs,
                       "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1"));
static_assert(same_iid(wv2::kIidProcessFailedEventHandler, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1"));
static_assert(same_iid(wv2::kIidProcessFailedEventArgs, "8155a9a4-1474-4a86-8cae-151b0fa6b8ca"));

// The checker itself must be able to fail.
static_assert(!same_iid(wv2::kIidWebView, "189b8aaf-0426-4748-b9ad-243f537eb46b"));

}  // namespace

// Checks the exported entry-point name the shell looks up and that kInstalledRuntime is zero.
TEST(WebView2Declarations, EntryPointIsTheRuntimesExport) {
    EXPECT_STREQ(wv2::kEntryPoint, "CreateWebViewEnvironmentWithOptionsInternal");
    EXPECT_EQ(wv2::kInstalledRuntime, 0);
}

// Pins the three process-failure kind values to 0, 1 and 2.
TEST(WebView2Declarations, ProcessFailureKindsThatTakeTheDocument) {
    EXPECT_EQ(wv2::kBrowserProcessExited, 0);
    EXPECT_EQ(wv2::kRenderProcessExited, 1);
    EXPECT_EQ(wv2::kRenderProcessUnresponsive, 2);
}
