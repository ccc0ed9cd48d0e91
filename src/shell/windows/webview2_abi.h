/*
 * Gives the WebView2 COM interfaces as plain structs whose one member points to a table of
 * function pointers, so each call reads p->lpVtbl->Method(p, ...) with the object passed first.
 * The interface names are declared before any table so every table can name any other. Then come
 * the tables of the objects the runtime hands out, the tables of the handlers the host supplies,
 * the interface IDs for QueryInterface, and the entry point's type. A host handler object must
 * start with a pointer to a filled-in table of the matching layout.
 */
#pragma once

// Our own declarations of the WebView2 COM interfaces the shell uses, as C-style vtables so
// that every slot position can be checked at compile time (see webview2_slots_test). A vtable
// lists every method up to the last one called, in order; methods we never call keep their
// place as `Unused`. Released-SDK interface IDs only.

#include <windows.h>
// After windows.h.
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

namespace tandrel::shell::windows::wv2 {

// A 64-bit value the add_ slots write out; each remove_ slot here is Unused, so these tables give
// no typed way to hand a token back.
struct EventRegistrationToken {
    std::int64_t value;
};

// Alpha first.
struct Color {
    // Given by value to put_DefaultBackgroundColor; for example, {255, 0, 0, 0} is opaque black.
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

using Unused = HRESULT(STDMETHODCALLTYPE*)();

// Opens every table with IUnknown's three slots, each taking the object as an explicit first
// argument in place of C++'s hidden this.
#define TANDREL_WV2_IUNKNOWN(Self)                                                 \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self*, REFIID riid, void** object); \
    ULONG(STDMETHODCALLTYPE* AddRef)(Self*);                                       \
    ULONG(STDMETHODCALLTYPE* Release)(Self*)

// Declares Name##Vtbl without defining it, so pointers to any interface can appear in tables
// defined before that interface's own table.
#define TANDREL_WV2_INTERFACE(Name) \
    struct Name##Vtbl;              \
    struct Name {                   \
        const Name##Vtbl* lpVtbl;   \
    }

// These only introduce names; the layouts come from the Vtbl structs below.
TANDREL_WV2_INTERFACE(Environment);
TANDREL_WV2_INTERFACE(Controller);
TANDREL_WV2_INTERFACE(WebView);
TANDREL_WV2_INTERFACE(Settings);
TANDREL_WV2_INTERFACE(WebMessageReceivedEventArgs);
TANDREL_WV2_INTERFACE(NewWindowRequestedEventArgs);
TANDREL_WV2_INTERFACE(ContentLoadingEventArgs);
TANDREL_WV2_INTERFACE(NavigationStartingEventArgs);
TANDREL_WV2_INTERFACE(NavigationCompletedEventArgs);
TANDREL_WV2_INTERFACE(ProcessFailedEventArgs);
// Handler interfaces have the same one-member shape as the runtime's objects, so any host object
// laid out that way can be passed where these types are taken.
TANDREL_WV2_INTERFACE(EnvironmentCompletedHandler);
TANDREL_WV2_INTERFACE(ControllerCompletedHandler);
TANDREL_WV2_INTERFACE(AddScriptCompletedHandler);
TANDREL_WV2_INTERFACE(WebMessageReceivedEventHandler);
TANDREL_WV2_INTERFACE(NewWindowRequestedEventHandler);
TANDREL_WV2_INTERFACE(ContentLoadingEventHandler);
TANDREL_WV2_INTERFACE(NavigationStartingEventHandler);
TANDREL_WV2_INTERFACE(NavigationCompletedEventHandler);
TANDREL_WV2_INTERFACE(ProcessFailedEventHandler);

// ICoreWebView2Environment
struct EnvironmentVtbl {
    // The controller is not returned from this call; it reaches the host through
    // ControllerCompletedHandler::Invoke.
    TANDREL_WV2_IUNKNOWN(Environment);
    HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)
    (Environment*, HWND parent, ControllerCompletedHandler* handler);
    // The four slots after the last one called stay listed, though no call reaches them.
    Unused CreateWebResourceResponse;
    Unused get_BrowserVersionString;
    Unused add_NewBrowserVersionAvailable;
    Unused remove_NewBrowserVersionAvailable;
};

// ICoreWebView2Controller, and ICoreWebView2Controller2 which extends it.
struct ControllerVtbl {
    // The ICoreWebView2Controller2 slot follows get_CoreWebView2, so put_DefaultBackgroundColor
    // should be reached only through a pointer asked for with kIidController2.
    TANDREL_WV2_IUNKNOWN(Controller);
    Unused get_IsVisible;
    HRESULT(STDMETHODCALLTYPE* put_IsVisible)(Controller*, BOOL visible);
    Unused get_Bounds;
    HRESULT(STDMETHODCALLTYPE* put_Bounds)(Controller*, RECT bounds);
    Unused get_ZoomFactor;
    Unused put_ZoomFactor;
    Unused add_ZoomFactorChanged;
    Unused remove_ZoomFactorChanged;
    Unused SetBoundsAndZoomFactor;
    // reason is a plain int; kMoveFocusProgrammatic below is the value for focus moved by the
    // host's own code.
    HRESULT(STDMETHODCALLTYPE* MoveFocus)(Controller*, int reason);
    Unused add_MoveFocusRequested;
    Unused remove_MoveFocusRequested;
    Unused add_GotFocus;
    Unused remove_GotFocus;
    Unused add_LostFocus;
    Unused remove_LostFocus;
    Unused add_AcceleratorKeyPressed;
    Unused remove_AcceleratorKeyPressed;
    Unused get_ParentWindow;
    Unused put_ParentWindow;
    HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(Controller*);
    HRESULT(STDMETHODCALLTYPE* Close)(Controller*);
    // Writes a referenced pointer into view, per COM out-parameter rules; the caller owes one
    // Release through the view's own table.
    HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(Controller*, WebView** view);
    // ICoreWebView2Controller2 from here on.
    Unused get_DefaultBackgroundColor;
    HRESULT(STDMETHODCALLTYPE* put_DefaultBackgroundColor)(Controller*, Color color);
};

// The programmatic value of the runtime's move-focus reason, for MoveFocus.
inline constexpr int kMoveFocusProgrammatic = 0;

// ICoreWebView2
struct WebViewVtbl {
    TANDREL_WV2_IUNKNOWN(WebView);
    HRESULT(STDMETHODCALLTYPE* get_Settings)(WebView*, Settings** settings);
    // Writes a string allocated by COM, which the caller frees with CoTaskMemFree; the same holds
    // for every LPWSTR* out slot in this header.
    HRESULT(STDMETHODCALLTYPE* get_Source)(WebView*, LPWSTR* uri);
    // Takes the URI as a wide string; the navigation it starts reports through the handlers
    // registered below.
    HRESULT(STDMETHODCALLTYPE* Navigate)(WebView*, LPCWSTR uri);
    Unused NavigateToString;
    // Each add_ slot takes a host handler and writes a token; the runtime keeps the handler
    // referenced while the registration lasts.
    HRESULT(STDMETHODCALLTYPE* add_NavigationStarting)
    (WebView*, NavigationStartingEventHandler* handler, EventRegistrationToken* token);
    Unused remove_NavigationStarting;
    HRESULT(STDMETHODCALLTYPE* add_ContentLoading)
    (WebView*, ContentLoadingEventHandler* handler, EventRegistrationToken* token);
    Unused remove_ContentLoading;
    Unused add_SourceChanged;
    Unused remove_SourceChanged;
    Unused add_HistoryChanged;
    Unused remove_HistoryChanged;
    HRESULT(STDMETHODCALLTYPE* add_NavigationCompleted)
    (WebView*, NavigationCompletedEventHandler* handler, EventRegistrationToken* token);
    Unused remove_NavigationCompleted;
    // Takes the same handler and argument interfaces as add_NavigationStarting.
    HRESULT(STDMETHODCALLTYPE* add_FrameNavigationStarting)
    (WebView*, NavigationStartingEventHandler* handler, EventRegistrationToken* token);
    Unused remove_FrameNavigationStarting;
    Unused add_FrameNavigationCompleted;
    Unused remove_FrameNavigationCompleted;
    Unused add_ScriptDialogOpening;
    Unused remove_ScriptDialogOpening;
    Unused add_PermissionRequested;
    Unused remove_PermissionRequested;
    HRESULT(STDMETHODCALLTYPE* add_ProcessFailed)
    (WebView*, ProcessFailedEventHandler* handler, EventRegistrationToken* token);
    Unused remove_ProcessFailed;
    // The script runs in every document created after this call; its registration result and id
    // arrive through AddScriptCompletedHandler::Invoke.
    HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)
    (WebView*, LPCWSTR script, AddScriptCompletedHandler* handler);
    Unused RemoveScriptToExecuteOnDocumentCreated;
    Unused ExecuteScript;
    Unused CapturePreview;
    Unused Reload;
    // Takes JSON text as a wide string; the page's script receives it already parsed.
    HRESULT(STDMETHODCALLTYPE* PostWebMessageAsJson)(WebView*, LPCWSTR json);
    Unused PostWebMessageAsString;
    // Messages the page posts arrive through this handler's Invoke, one call per message.
    HRESULT(STDMETHODCALLTYPE* add_WebMessageReceived)
    (WebView*, WebMessageReceivedEventHandler* handler, EventRegistrationToken* token);
    Unused remove_WebMessageReceived;
    Unused CallDevToolsProtocolMethod;
    Unused get_BrowserProcessId;
    Unused get_CanGoBack;
    Unused get_CanGoForward;
    Unused GoBack;
    Unused GoForward;
    Unused GetDevToolsProtocolEventReceiver;
    Unused Stop;
    // The last slot the host calls, so the table ends here; any later slot would first need every
    // slot between.
    HRESULT(STDMETHODCALLTYPE* add_NewWindowRequested)
    (WebView*, NewWindowRequestedEventHandler* handler, EventRegistrationToken* token);
};

// ICoreWebView2Settings
struct SettingsVtbl {
    // Each put_ slot used takes a BOOL by value; its get_ partner before it keeps the place as
    // Unused.
    TANDREL_WV2_IUNKNOWN(Settings);
    Unused get_IsScriptEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsScriptEnabled)(Settings*, BOOL value);
    Unused get_IsWebMessageEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsWebMessageEnabled)(Settings*, BOOL value);
    Unused get_AreDefaultScriptDialogsEnabled;
    Unused put_AreDefaultScriptDialogsEnabled;
    Unused get_IsStatusBarEnabled;
    Unused put_IsStatusBarEnabled;
    Unused get_AreDevToolsEnabled;
    HRESULT(STDMETHODCALLTYPE* put_AreDevToolsEnabled)(Settings*, BOOL value);
    Unused get_AreDefaultContextMenusEnabled;
    Unused put_AreDefaultContextMenusEnabled;
    Unused get_AreHostObjectsAllowed;
    HRESULT(STDMETHODCALLTYPE* put_AreHostObjectsAllowed)(Settings*, BOOL value);
    Unused get_IsZoomControlEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsZoomControlEnabled)(Settings*, BOOL value);
};

// ICoreWebView2WebMessageReceivedEventArgs
struct WebMessageReceivedEventArgsVtbl {
    TANDREL_WV2_IUNKNOWN(WebMessageReceivedEventArgs);
    // Writes the URI of the document that posted the message.
    HRESULT(STDMETHODCALLTYPE* get_Source)(WebMessageReceivedEventArgs*, LPWSTR* uri);
    Unused get_WebMessageAsJson;
    // Fails with an error HRESULT when the message was not posted as a string.
    HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)
    (WebMessageReceivedEventArgs*, LPWSTR* text);
};

// ICoreWebView2NewWindowRequestedEventArgs
struct NewWindowRequestedEventArgsVtbl {
    TANDREL_WV2_IUNKNOWN(NewWindowRequestedEventArgs);
    // Writes the URI the new window was asked to open.
    HRESULT(STDMETHODCALLTYPE* get_Uri)(NewWindowRequestedEventArgs*, LPWSTR* uri);
    Unused put_NewWindow;
    Unused get_NewWindow;
    // TRUE tells the runtime the host dealt with the request, so it opens no window of its own.
    HRESULT(STDMETHODCALLTYPE* put_Handled)(NewWindowRequestedEventArgs*, BOOL handled);
    Unused get_Handled;
    // user is TRUE when the request came from a user action such as a click.
    HRESULT(STDMETHODCALLTYPE* get_IsUserInitiated)(NewWindowRequestedEventArgs*, BOOL* user);
};

// ICoreWebView2ContentLoadingEventArgs
struct ContentLoadingEventArgsVtbl {
    TANDREL_WV2_IUNKNOWN(ContentLoadingEventArgs);
    // error_page is TRUE when the runtime shows its own error page rather than the navigated
    // content.
    HRESULT(STDMETHODCALLTYPE* get_IsErrorPage)(ContentLoadingEventArgs*, BOOL* error_page);
    // The same id that get_NavigationId gives on that navigation's starting and completed
    // arguments, the kind of id PageGate's methods take.
    HRESULT(STDMETHODCALLTYPE* get_NavigationId)(ContentLoadingEventArgs*, UINT64* id);
};

// ICoreWebView2NavigationStartingEventArgs
struct NavigationStartingEventArgsVtbl {
    TANDREL_WV2_IUNKNOWN(NavigationStartingEventArgs);
    // The URI the navigation heads for; frame navigations share this argument type, so they read
    // it through the same slot.
    HRESULT(STDMETHODCALLTYPE* get_Uri)(NavigationStartingEventArgs*, LPWSTR* uri);
    Unused get_IsUserInitiated;
    Unused get_IsRedirected;
    Unused get_RequestHeaders;
    Unused get_Cancel;
    Unused put_Cancel;
    // Reached only after the six slots above, which keep their places as Unused so this offset
    // matches.
    HRESULT(STDMETHODCALLTYPE* get_NavigationId)(NavigationStartingEventArgs*, UINT64* id);
};

// ICoreWebView2NavigationCompletedEventArgs
struct NavigationCompletedEventArgsVtbl {
    TANDREL_WV2_IUNKNOWN(NavigationCompletedEventArgs);
    Unused get_IsSuccess;
    Unused get_WebErrorStatus;
    // The completed navigation's id, the same one its starting event gave.
    HRESULT(STDMETHODCALLTYPE* get_NavigationId)(NavigationCompletedEventArgs*, UINT64* id);
};

// ICoreWebView2ProcessFailedEventArgs
struct ProcessFailedEventArgsVtbl {
    TANDREL_WV2_IUNKNOWN(ProcessFailedEventArgs);
    // kind is written as a plain int, compared against the constants below.
    HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(ProcessFailedEventArgs*, int* kind);
};

// COREWEBVIEW2_PROCESS_FAILED_KIND values that take the top document with them.
inline constexpr int kBrowserProcessExited = 0;
inline constexpr int kRenderProcessExited = 1;
inline constexpr int kRenderProcessUnresponsive = 2;

// Handlers the host implements: IUnknown's three, then Invoke.
struct EnvironmentCompletedHandlerVtbl {
    // Invoke gets the creation HRESULT first; the environment pointer is to be used only when that
    // result succeeded.
    TANDREL_WV2_IUNKNOWN(EnvironmentCompletedHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (EnvironmentCompletedHandler*, HRESULT result, Environment* environment);
};
struct ControllerCompletedHandlerVtbl {
    // Invoke receives the controller, to be used the same way only when result succeeded.
    TANDREL_WV2_IUNKNOWN(ControllerCompletedHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (ControllerCompletedHandler*, HRESULT result, Controller* controller);
};
struct AddScriptCompletedHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(AddScriptCompletedHandler);
    // id names the added script once result succeeds.
    HRESULT(STDMETHODCALLTYPE* Invoke)(AddScriptCompletedHandler*, HRESULT result, LPCWSTR id);
};
struct WebMessageReceivedEventHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(WebMessageReceivedEventHandler);
    // sender is the view that received the message; the message itself is read through args.
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (WebMessageReceivedEventHandler*, WebView* sender, WebMessageReceivedEventArgs* args);
};
struct NewWindowRequestedEventHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(NewWindowRequestedEventHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (NewWindowRequestedEventHandler*, WebView* sender, NewWindowRequestedEventArgs* args);
};
struct ContentLoadingEventHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(ContentLoadingEventHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (ContentLoadingEventHandler*, WebView* sender, ContentLoadingEventArgs* args);
};

struct NavigationStartingEventHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(NavigationStartingEventHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (NavigationStartingEventHandler*, WebView* sender, NavigationStartingEventArgs* args);
};
struct NavigationCompletedEventHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(NavigationCompletedEventHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (NavigationCompletedEventHandler*, WebView* sender, NavigationCompletedEventArgs* args);
};
struct ProcessFailedEventHandlerVtbl {
    TANDREL_WV2_IUNKNOWN(ProcessFailedEventHandler);
    HRESULT(STDMETHODCALLTYPE* Invoke)
    (ProcessFailedEventHandler*, WebView* sender, ProcessFailedEventArgs* args);
};

#undef TANDREL_WV2_INTERFACE
#undef TANDREL_WV2_IUNKNOWN

// Interface IDs of the released SDK.
inline constexpr GUID kIidEnvironment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr GUID kIidController = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// Asked of a controller before its ICoreWebView2Controller2 slots are used.
inline constexpr GUID kIidController2 = {
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr GUID kIidWebView = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr GUID kIidSettings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr GUID kIidEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID kIidControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidAddScriptCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr GUID kIidWebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID kIidWebMessageReceivedEventArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr GUID kIidNewWindowRequestedEventHandler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr GUID kIidNewWindowRequestedEventArgs = {
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
inline constexpr GUID kIidContentLoadingEventHandler = {
    0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
inline constexpr GUID kIidContentLoadingEventArgs = {
    0x0c8a1275, 0x9b6b, 0x4901, {0x87, 0xad, 0x70, 0xdf, 0x25, 0xba, 0xfa, 0x6e}};
inline constexpr GUID kIidNavigationStartingEventHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID kIidNavigationStartingEventArgs = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
inline constexpr GUID kIidNavigationCompletedEventHandler = {
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
inline constexpr GUID kIidNavigationCompletedEventArgs = {
    0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
inline constexpr GUID kIidProcessFailedEventHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr GUID kIidProcessFailedEventArgs = {
    0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};

// The runtime's own entry point, exported by EmbeddedBrowserWebView.dll.
inline constexpr char kEntryPoint[] = "CreateWebViewEnvironmentWithOptionsInternal";
// Passed as the runtime_kind argument of CreateEnvironmentFn, the type load_runtime resolves
// kEntryPoint to; the environment then arrives through the handler's Invoke.
enum RuntimeKind : int { kInstalledRuntime = 0, kFixedVersionRuntime = 1 };
using CreateEnvironmentFn = HRESULT(STDMETHODCALLTYPE*)(BOOL custom_loader, int runtime_kind,
                                                        LPCWSTR user_data_folder, IUnknown* options,
                                                        EnvironmentCompletedHandler* handler);

// The position of a method in its vtable.
#define TANDREL_WV2_SLOT(Vtbl, method) (offsetof(Vtbl, method) / sizeof(void*))

}  // namespace tandrel::shell::windows::wv2
