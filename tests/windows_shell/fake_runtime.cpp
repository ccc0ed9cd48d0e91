// A stand-in for the WebView2 runtime's client DLL, built from the same interface facts as
// the shell. It records every call the shell makes, in order, one line each, answers the way
// the runtime does (completion handlers later, on the view's thread), and plays back on
// request what a real runtime can do: messages posted by documents, new-window requests,
// navigations with their commit apart from the events that report it, frames, failed
// processes, and failures of any call. It keeps the document on top as the renderer sees it
// and logs what each document receives ("deliver <document> <json>"); a post made while a
// navigation is in flight reaches whichever document is on top when it settles, the worst the
// runtime allows.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/windows/webview2_abi.h"

// Exported by name, for the shell under test and for the tests that drive the fake.
#define FAKE_EXPORT __attribute__((dllexport))

// Slots the shell never calls stay empty on purpose: a call through one fails the test loudly.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace wv2 = tandrel::shell::windows::wv2;

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::string> g_log;
std::wstring g_script;
// Calls made to fail: the name, the result, how many more times (-1: always).
std::map<std::string, std::pair<HRESULT, int>> g_failures;
HWND g_parent = nullptr;
HWND g_queue = nullptr;  // message-only window on the view's thread
std::int64_t g_next_token = 1;
int g_next_barrier = 1;

std::string narrow(std::wstring_view w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void record(std::string line) {
    {
        std::lock_guard lock(g_lock);
        g_log.push_back(std::move(line));
    }
    g_changed.notify_all();
}

// S_OK, or the failure a test asked this call to have.
HRESULT injected(const std::string& call) {
    std::lock_guard lock(g_lock);
    auto it = g_failures.find(call);
    if (it == g_failures.end()) return S_OK;
    HRESULT hr = it->second.first;
    if (it->second.second > 0 && --it->second.second == 0) g_failures.erase(it);
    return hr;
}

LPWSTR co_copy(const std::wstring& s) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    if (out) std::wmemcpy(out, s.c_str(), s.size() + 1);
    return out;
}

LRESULT CALLBACK queue_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP) {
        auto* fn = reinterpret_cast<std::function<void()>*>(lp);
        (*fn)();
        delete fn;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void make_queue() {
    if (g_queue) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = queue_proc;
    wc.hInstance = reinterpret_cast<HINSTANCE>(&__ImageBase);
    wc.lpszClassName = L"FakeWebView2Queue";
    RegisterClassW(&wc);
    g_queue = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
}

// Later, on the view's thread, as the runtime answers.
void later(std::function<void()> fn) {
    PostMessageW(g_queue, WM_APP, 0, reinterpret_cast<LPARAM>(new std::function<void()>(fn)));
}

template <class T>
HRESULT query_self(T* self, REFIID riid, void** out, std::initializer_list<GUID> iids,
                   const char* name) {
    if (!out) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *out = self;
        return S_OK;
    }
    for (const GUID& iid : iids) {
        if (IsEqualGUID(riid, iid)) {
            if (&iid != iids.begin()) record(std::string("QueryInterface ") + name);
            *out = self;
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

template <class T>
ULONG STDMETHODCALLTYPE keep(T*) {
    return 1;  // the fake's objects live as long as the process
}

template <class H>
struct Handlers {
    std::vector<H*> list;

    HRESULT add(H* handler, wv2::EventRegistrationToken* token, const char* name) {
        if (HRESULT hr = injected(name); FAILED(hr)) {
            record(std::string(name) + " failed");
            return hr;
        }
        handler->lpVtbl->AddRef(handler);
        list.push_back(handler);
        if (token) token->value = g_next_token++;
        record(name);
        return S_OK;
    }
    template <class Args>
    void raise(wv2::WebView* sender, Args* args) {
        for (auto* h : std::vector<H*>(list))
            h->lpVtbl->Invoke(h, sender, args);
    }
    void clear() {
        for (auto* h : list)
            h->lpVtbl->Release(h);
        list.clear();
    }
};

// ---- Documents, as the renderer sees them
struct Navigation {
    UINT64 id;
    std::wstring uri;
};
std::wstring g_document;                // on top; empty: none
std::vector<Navigation> g_navigations;  // started, not settled
std::vector<std::wstring> g_in_flight;  // posts waiting for a navigation to settle
std::vector<UINT64> g_unreported;       // committed; ContentLoading not raised yet
UINT64 g_next_navigation = 1;

void deliver(const std::wstring& json) {
    record("deliver " + (g_document.empty() ? std::string("(none)") : narrow(g_document)) + " " +
           narrow(json));
}

void settle_posts() {
    for (const auto& json : g_in_flight)
        deliver(json);
    g_in_flight.clear();
}

// ---- Settings
wv2::Settings g_settings;
template <const char* Name>
HRESULT STDMETHODCALLTYPE put_flag(wv2::Settings*, BOOL v) {
    if (HRESULT hr = injected(Name); FAILED(hr)) {
        record(std::string(Name) + " failed");
        return hr;
    }
    record(std::string(Name) + " " + std::to_string(v));
    return S_OK;
}
constexpr char kScript[] = "put_IsScriptEnabled";
constexpr char kWebMessage[] = "put_IsWebMessageEnabled";
constexpr char kHostObjects[] = "put_AreHostObjectsAllowed";
constexpr char kZoom[] = "put_IsZoomControlEnabled";
constexpr char kDevTools[] = "put_AreDevToolsEnabled";
const wv2::SettingsVtbl kSettingsVtbl = {
    .QueryInterface = [](wv2::Settings* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidSettings}, "Settings");
    },
    .AddRef = keep<wv2::Settings>,
    .Release = keep<wv2::Settings>,
    .put_IsScriptEnabled = put_flag<kScript>,
    .put_IsWebMessageEnabled = put_flag<kWebMessage>,
    .put_AreDevToolsEnabled = put_flag<kDevTools>,
    .put_AreHostObjectsAllowed = put_flag<kHostObjects>,
    .put_IsZoomControlEnabled = put_flag<kZoom>,
};

// ---- Event arguments
struct MessageArgs : wv2::WebMessageReceivedEventArgs {
    std::wstring source, text;
    bool is_string;
};
const wv2::WebMessageReceivedEventArgsVtbl kMessageArgsVtbl = {
    .QueryInterface = [](wv2::WebMessageReceivedEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidWebMessageReceivedEventArgs}, "MessageArgs");
    },
    .AddRef = keep<wv2::WebMessageReceivedEventArgs>,
    .Release = keep<wv2::WebMessageReceivedEventArgs>,
    .get_Source = [](wv2::WebMessageReceivedEventArgs* s, LPWSTR* uri) -> HRESULT {
        *uri = co_copy(static_cast<MessageArgs*>(s)->source);
        return S_OK;
    },
    .get_WebMessageAsJson = nullptr,
    .TryGetWebMessageAsString = [](wv2::WebMessageReceivedEventArgs* s, LPWSTR* text) -> HRESULT {
        auto* args = static_cast<MessageArgs*>(s);
        *text = nullptr;
        if (!args->is_string) return E_INVALIDARG;
        *text = co_copy(args->text);
        return S_OK;
    },
};

struct NewWindowArgs : wv2::NewWindowRequestedEventArgs {
    std::wstring uri;
    BOOL user;
};
const wv2::NewWindowRequestedEventArgsVtbl kNewWindowArgsVtbl = {
    .QueryInterface = [](wv2::NewWindowRequestedEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidNewWindowRequestedEventArgs}, "NewWindowArgs");
    },
    .AddRef = keep<wv2::NewWindowRequestedEventArgs>,
    .Release = keep<wv2::NewWindowRequestedEventArgs>,
    .get_Uri = [](wv2::NewWindowRequestedEventArgs* s, LPWSTR* uri) -> HRESULT {
        *uri = co_copy(static_cast<NewWindowArgs*>(s)->uri);
        return S_OK;
    },
    .put_NewWindow = nullptr,
    .get_NewWindow = nullptr,
    .put_Handled = [](wv2::NewWindowRequestedEventArgs*, BOOL v) -> HRESULT {
        record("put_Handled " + std::to_string(v));
        return S_OK;
    },
    .get_Handled = nullptr,
    .get_IsUserInitiated = [](wv2::NewWindowRequestedEventArgs* s, BOOL* user) -> HRESULT {
        *user = static_cast<NewWindowArgs*>(s)->user;
        return S_OK;
    },
};

struct StartingArgs : wv2::NavigationStartingEventArgs {
    std::wstring uri;
    UINT64 id;
};
const wv2::NavigationStartingEventArgsVtbl kStartingArgsVtbl = {
    .QueryInterface = [](wv2::NavigationStartingEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidNavigationStartingEventArgs}, "StartingArgs");
    },
    .AddRef = keep<wv2::NavigationStartingEventArgs>,
    .Release = keep<wv2::NavigationStartingEventArgs>,
    .get_Uri = [](wv2::NavigationStartingEventArgs* s, LPWSTR* uri) -> HRESULT {
        *uri = co_copy(static_cast<StartingArgs*>(s)->uri);
        return S_OK;
    },
    .get_NavigationId = [](wv2::NavigationStartingEventArgs* s, UINT64* id) -> HRESULT {
        *id = static_cast<StartingArgs*>(s)->id;
        return S_OK;
    },
};

struct LoadingArgs : wv2::ContentLoadingEventArgs {
    UINT64 id;
    BOOL error_page;
};
const wv2::ContentLoadingEventArgsVtbl kLoadingArgsVtbl = {
    .QueryInterface = [](wv2::ContentLoadingEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidContentLoadingEventArgs}, "LoadingArgs");
    },
    .AddRef = keep<wv2::ContentLoadingEventArgs>,
    .Release = keep<wv2::ContentLoadingEventArgs>,
    .get_IsErrorPage = [](wv2::ContentLoadingEventArgs* s, BOOL* error_page) -> HRESULT {
        *error_page = static_cast<LoadingArgs*>(s)->error_page;
        return S_OK;
    },
    .get_NavigationId = [](wv2::ContentLoadingEventArgs* s, UINT64* id) -> HRESULT {
        *id = static_cast<LoadingArgs*>(s)->id;
        return S_OK;
    },
};

struct CompletedArgs : wv2::NavigationCompletedEventArgs {
    UINT64 id;
};
const wv2::NavigationCompletedEventArgsVtbl kCompletedArgsVtbl = {
    .QueryInterface = [](wv2::NavigationCompletedEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidNavigationCompletedEventArgs}, "CompletedArgs");
    },
    .AddRef = keep<wv2::NavigationCompletedEventArgs>,
    .Release = keep<wv2::NavigationCompletedEventArgs>,
    .get_IsSuccess = nullptr,
    .get_WebErrorStatus = nullptr,
    .get_NavigationId = [](wv2::NavigationCompletedEventArgs* s, UINT64* id) -> HRESULT {
        *id = static_cast<CompletedArgs*>(s)->id;
        return S_OK;
    },
};

struct FailedArgs : wv2::ProcessFailedEventArgs {
    int kind;
};
const wv2::ProcessFailedEventArgsVtbl kFailedArgsVtbl = {
    .QueryInterface = [](wv2::ProcessFailedEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidProcessFailedEventArgs}, "FailedArgs");
    },
    .AddRef = keep<wv2::ProcessFailedEventArgs>,
    .Release = keep<wv2::ProcessFailedEventArgs>,
    .get_ProcessFailedKind = [](wv2::ProcessFailedEventArgs* s, int* kind) -> HRESULT {
        *kind = static_cast<FailedArgs*>(s)->kind;
        return S_OK;
    },
};

// ---- One controller with its view; a new one for every CreateCoreWebView2Controller.
struct Instance;
struct ControllerObject : wv2::Controller {
    Instance* owner;
};
struct ViewObject : wv2::WebView {
    Instance* owner;
};
struct Instance {
    ControllerObject controller;
    ViewObject view;
    bool closed = false;
    Handlers<wv2::WebMessageReceivedEventHandler> messages;
    Handlers<wv2::NewWindowRequestedEventHandler> new_windows;
    Handlers<wv2::NavigationStartingEventHandler> starting;
    Handlers<wv2::ContentLoadingEventHandler> loading;
    Handlers<wv2::NavigationCompletedEventHandler> completed;
    Handlers<wv2::NavigationStartingEventHandler> frames;
    Handlers<wv2::ProcessFailedEventHandler> failed;
};
Instance* g_current = nullptr;  // the newest; events are played on it

Instance* owner(wv2::WebView* v) {
    return static_cast<ViewObject*>(v)->owner;
}
Instance* owner(wv2::Controller* c) {
    return static_cast<ControllerObject*>(c)->owner;
}

// A call on a closed controller or its view is an error of the shell's: it says so.
template <class T>
bool refused(T* self, const char* call) {
    if (!owner(self)->closed) return false;
    record(std::string(call) + " after Close");
    return true;
}

// Plays the steps of a navigation, each later, on the view's thread.
void play_start(UINT64 id, std::wstring uri) {
    later([id, uri] {
        g_navigations.push_back({id, uri});
        StartingArgs args;
        args.lpVtbl = &kStartingArgsVtbl;
        args.uri = uri;
        args.id = id;
        if (g_current) g_current->starting.raise(&g_current->view, &args);
    });
}

bool unreported(UINT64 id) {
    return std::find(g_unreported.begin(), g_unreported.end(), id) != g_unreported.end();
}

// The renderer commits at once; the host hears of it only afterwards.
void play_commit(UINT64 id, bool error_page) {
    later([id, error_page] {
        std::wstring uri;
        for (auto it = g_navigations.begin(); it != g_navigations.end(); ++it) {
            if (it->id != id) continue;
            uri = it->uri;
            g_navigations.erase(g_navigations.begin(), it + 1);
            break;
        }
        g_document = uri;
        record("commit " + narrow(uri));
        settle_posts();
        g_unreported.push_back(id);
        later([id, error_page] {
            std::erase(g_unreported, id);
            LoadingArgs args;
            args.lpVtbl = &kLoadingArgsVtbl;
            args.id = id;
            args.error_page = error_page;
            if (g_current) g_current->loading.raise(&g_current->view, &args);
            record("ContentLoading " + std::to_string(id));
        });
    });
}

// The end of a navigation that committed is reported after its ContentLoading.
void end_step(UINT64 id) {
    if (unreported(id)) {
        later([id] { end_step(id); });
        return;
    }
    for (auto it = g_navigations.begin(); it != g_navigations.end(); ++it) {
        if (it->id == id) {
            g_navigations.erase(it);
            break;
        }
    }
    if (g_navigations.empty()) settle_posts();
    CompletedArgs args;
    args.lpVtbl = &kCompletedArgsVtbl;
    args.id = id;
    if (g_current) g_current->completed.raise(&g_current->view, &args);
    record("NavigationCompleted " + std::to_string(id));
}

// A barrier waits for the steps that a commit queued behind it.
void barrier_step(int n) {
    if (!g_unreported.empty()) {
        later([n] { barrier_step(n); });
        return;
    }
    record("barrier " + std::to_string(n));
}

void play_end(UINT64 id) {
    later([id] { end_step(id); });
}

UINT64 play_document(const std::wstring& uri) {
    UINT64 id = g_next_navigation++;
    play_start(id, uri);
    play_commit(id, false);
    play_end(id);
    return id;
}

const wv2::WebViewVtbl kWebViewVtbl = {
    .QueryInterface = [](wv2::WebView* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidWebView}, "WebView");
    },
    .AddRef = keep<wv2::WebView>,
    .Release = keep<wv2::WebView>,
    .get_Settings = [](wv2::WebView* v, wv2::Settings** s) -> HRESULT {
        if (refused(v, "get_Settings")) return kInvalidState;
        record("get_Settings");
        *s = &g_settings;
        return S_OK;
    },
    .get_Source = [](wv2::WebView* v, LPWSTR* uri) -> HRESULT {
        if (refused(v, "get_Source")) return kInvalidState;
        record("get_Source");
        *uri = co_copy(g_document.empty() ? std::wstring(L"about:blank") : g_document);
        return S_OK;
    },
    .Navigate = [](wv2::WebView* v, LPCWSTR uri) -> HRESULT {
        if (refused(v, "Navigate")) return kInvalidState;
        if (HRESULT hr = injected("Navigate"); FAILED(hr)) {
            record("Navigate failed " + narrow(uri));
            return hr;
        }
        record("Navigate " + narrow(uri));
        play_document(uri);
        return S_OK;
    },
    .add_NavigationStarting = [](wv2::WebView* v, wv2::NavigationStartingEventHandler* h,
                                 wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_NavigationStarting")) return kInvalidState;
        return owner(v)->starting.add(h, t, "add_NavigationStarting");
    },
    .add_ContentLoading = [](wv2::WebView* v, wv2::ContentLoadingEventHandler* h,
                             wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_ContentLoading")) return kInvalidState;
        return owner(v)->loading.add(h, t, "add_ContentLoading");
    },
    .add_NavigationCompleted = [](wv2::WebView* v, wv2::NavigationCompletedEventHandler* h,
                                  wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_NavigationCompleted")) return kInvalidState;
        return owner(v)->completed.add(h, t, "add_NavigationCompleted");
    },
    .add_FrameNavigationStarting = [](wv2::WebView* v, wv2::NavigationStartingEventHandler* h,
                                      wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_FrameNavigationStarting")) return kInvalidState;
        return owner(v)->frames.add(h, t, "add_FrameNavigationStarting");
    },
    .add_ProcessFailed = [](wv2::WebView* v, wv2::ProcessFailedEventHandler* h,
                            wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_ProcessFailed")) return kInvalidState;
        return owner(v)->failed.add(h, t, "add_ProcessFailed");
    },
    .AddScriptToExecuteOnDocumentCreated = [](wv2::WebView* v, LPCWSTR script,
                                              wv2::AddScriptCompletedHandler* h) -> HRESULT {
        if (refused(v, "AddScriptToExecuteOnDocumentCreated")) return kInvalidState;
        {
            std::lock_guard lock(g_lock);
            g_script = script;
        }
        record("AddScriptToExecuteOnDocumentCreated");
        h->lpVtbl->AddRef(h);
        later([h] {
            h->lpVtbl->Invoke(h, S_OK, L"script-1");
            h->lpVtbl->Release(h);
        });
        return S_OK;
    },
    .PostWebMessageAsJson = [](wv2::WebView* v, LPCWSTR json) -> HRESULT {
        if (refused(v, "PostWebMessageAsJson")) return kInvalidState;
        record("PostWebMessageAsJson " + narrow(json));
        if (g_navigations.empty()) {
            deliver(json);
        } else {
            g_in_flight.push_back(json);
        }
        return S_OK;
    },
    .add_WebMessageReceived = [](wv2::WebView* v, wv2::WebMessageReceivedEventHandler* h,
                                 wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_WebMessageReceived")) return kInvalidState;
        return owner(v)->messages.add(h, t, "add_WebMessageReceived");
    },
    .add_NewWindowRequested = [](wv2::WebView* v, wv2::NewWindowRequestedEventHandler* h,
                                 wv2::EventRegistrationToken* t) -> HRESULT {
        if (refused(v, "add_NewWindowRequested")) return kInvalidState;
        return owner(v)->new_windows.add(h, t, "add_NewWindowRequested");
    },
};

// ---- The controller (and its second interface)
const wv2::ControllerVtbl kControllerVtbl = {
    .QueryInterface = [](wv2::Controller* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidController, wv2::kIidController2},
                          "ICoreWebView2Controller2");
    },
    .AddRef = keep<wv2::Controller>,
    .Release = keep<wv2::Controller>,
    .put_IsVisible = [](wv2::Controller* c, BOOL v) -> HRESULT {
        if (refused(c, "put_IsVisible")) return kInvalidState;
        record("put_IsVisible " + std::to_string(v));
        return S_OK;
    },
    .put_Bounds = [](wv2::Controller* c, RECT r) -> HRESULT {
        if (refused(c, "put_Bounds")) return kInvalidState;
        char line[96];
        std::snprintf(line, sizeof line, "put_Bounds %ld,%ld,%ld,%ld", r.left, r.top, r.right,
                      r.bottom);
        record(line);
        return S_OK;
    },
    .MoveFocus = [](wv2::Controller* c, int reason) -> HRESULT {
        if (refused(c, "MoveFocus")) return kInvalidState;
        record("MoveFocus " + std::to_string(reason));
        return S_OK;
    },
    .NotifyParentWindowPositionChanged = [](wv2::Controller* c) -> HRESULT {
        if (refused(c, "NotifyParentWindowPositionChanged")) return kInvalidState;
        record("NotifyParentWindowPositionChanged");
        return S_OK;
    },
    .Close = [](wv2::Controller* c) -> HRESULT {
        if (refused(c, "Close")) return kInvalidState;
        // The runtime wants its parent window alive while it closes.
        record(std::string("Close parent=") + (IsWindow(g_parent) ? "alive" : "destroyed"));
        Instance* self = owner(c);
        self->closed = true;
        self->messages.clear();
        self->new_windows.clear();
        self->starting.clear();
        self->loading.clear();
        self->completed.clear();
        self->frames.clear();
        self->failed.clear();
        return S_OK;
    },
    .get_CoreWebView2 = [](wv2::Controller* c, wv2::WebView** v) -> HRESULT {
        if (refused(c, "get_CoreWebView2")) return kInvalidState;
        record("get_CoreWebView2");
        *v = &owner(c)->view;
        return S_OK;
    },
    .put_DefaultBackgroundColor = [](wv2::Controller* c, wv2::Color color) -> HRESULT {
        if (refused(c, "put_DefaultBackgroundColor")) return kInvalidState;
        char line[64];
        std::snprintf(line, sizeof line, "put_DefaultBackgroundColor A=%d R=%d G=%d B=%d", color.A,
                      color.R, color.G, color.B);
        record(line);
        return S_OK;
    },
};

Instance* make_instance() {
    auto* made = new Instance;
    made->controller.lpVtbl = &kControllerVtbl;
    made->controller.owner = made;
    made->view.lpVtbl = &kWebViewVtbl;
    made->view.owner = made;
    return made;
}

// ---- The environment. The object the entry point hands over answers QueryInterface for the
// environment's interface with the environment proper; used unasked, it refuses.
bool g_browser_gone = false;  // its browser process exited: a new environment is needed
wv2::Environment g_environment;
wv2::Environment g_handed;
const wv2::EnvironmentVtbl kEnvironmentVtbl = {
    .QueryInterface = [](wv2::Environment* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidEnvironment}, "Environment");
    },
    .AddRef = keep<wv2::Environment>,
    .Release = keep<wv2::Environment>,
    .CreateCoreWebView2Controller = [](wv2::Environment*, HWND parent,
                                       wv2::ControllerCompletedHandler* h) -> HRESULT {
        if (g_browser_gone) {
            record("CreateCoreWebView2Controller on an environment whose browser exited");
            return kInvalidState;
        }
        g_parent = parent;
        record("CreateCoreWebView2Controller");
        h->lpVtbl->AddRef(h);
        later([h] {
            HRESULT hr = injected("controller");
            if (SUCCEEDED(hr)) g_current = make_instance();
            h->lpVtbl->Invoke(h, hr, SUCCEEDED(hr) ? &g_current->controller : nullptr);
            h->lpVtbl->Release(h);
        });
        return S_OK;
    },
};
const wv2::EnvironmentVtbl kHandedVtbl = {
    .QueryInterface = [](wv2::Environment* s, REFIID r, void** o) -> HRESULT {
        if (!o) return E_POINTER;
        if (IsEqualGUID(r, wv2::kIidEnvironment)) {
            record("QueryInterface Environment");
            *o = &g_environment;
            return S_OK;
        }
        return query_self(s, r, o, {}, "handed environment");
    },
    .AddRef = keep<wv2::Environment>,
    .Release = keep<wv2::Environment>,
    .CreateCoreWebView2Controller = [](wv2::Environment*, HWND,
                                       wv2::ControllerCompletedHandler*) -> HRESULT {
        record("CreateCoreWebView2Controller without QueryInterface");
        return E_NOINTERFACE;
    },
};

struct Init {
    Init() {
        g_settings.lpVtbl = &kSettingsVtbl;
        g_environment.lpVtbl = &kEnvironmentVtbl;
        g_handed.lpVtbl = &kHandedVtbl;
    }
} g_init;

size_t copy_out(const std::string& text, char* out, size_t capacity) {
    if (out && capacity) {
        size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return text.size() + 1;
}

}  // namespace

extern "C" {

FAKE_EXPORT HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL custom_loader, int runtime_kind, LPCWSTR user_data_folder, IUnknown* options,
    wv2::EnvironmentCompletedHandler* handler) {
    make_queue();
    record("CreateWebViewEnvironmentWithOptionsInternal custom=" + std::to_string(custom_loader) +
           " kind=" + std::to_string(runtime_kind) + " options=" + (options ? "set" : "null") +
           " folder=" + (user_data_folder ? narrow(user_data_folder) : "null"));
    handler->lpVtbl->AddRef(handler);
    later([handler] {
        HRESULT result = injected("environment");
        if (SUCCEEDED(result)) g_browser_gone = false;
        handler->lpVtbl->Invoke(handler, result, FAILED(result) ? nullptr : &g_handed);
        handler->lpVtbl->Release(handler);
    });
    return S_OK;
}

// Forgets everything a run left; every environment creation fails with environment_result
// until the next reset (S_OK: none fails).
FAKE_EXPORT void fake_reset(HRESULT environment_result) {
    std::lock_guard lock(g_lock);
    g_log.clear();
    g_script.clear();
    g_failures.clear();
    if (FAILED(environment_result)) g_failures["environment"] = {environment_result, -1};
    g_parent = nullptr;
    g_document.clear();
    g_navigations.clear();
    g_in_flight.clear();
    g_unreported.clear();
    g_next_navigation = 1;
    g_browser_gone = false;
    g_current = nullptr;
}

// The next `times` calls of `call` fail with result (-1: every one). Names: "environment" and
// "controller" (the completion handlers), "Navigate", each "add_<Event>" and "put_<Setting>".
FAKE_EXPORT void fake_fail(const char* call, HRESULT result, int times) {
    std::lock_guard lock(g_lock);
    g_failures[call] = {result, times};
}

FAKE_EXPORT size_t fake_log(char* out, size_t capacity) {
    std::string all;
    {
        std::lock_guard lock(g_lock);
        for (const auto& line : g_log)
            all += line + "\n";
    }
    return copy_out(all, out, capacity);
}

FAKE_EXPORT int fake_wait_for(const char* text, unsigned timeout_ms) {
    std::unique_lock lock(g_lock);
    return g_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        for (const auto& line : g_log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    });
}

FAKE_EXPORT size_t fake_script(char* out, size_t capacity) {
    std::lock_guard lock(g_lock);
    return copy_out(narrow(g_script), out, capacity);
}

FAKE_EXPORT HWND fake_parent() {
    return g_parent;
}

FAKE_EXPORT void fake_post_message(const wchar_t* source, const wchar_t* text, int is_string) {
    later([source = std::wstring(source), text = std::wstring(text), is_string] {
        MessageArgs args;
        args.lpVtbl = &kMessageArgsVtbl;
        args.source = source;
        args.text = text;
        args.is_string = is_string != 0;
        if (g_current) g_current->messages.raise(&g_current->view, &args);
    });
}

FAKE_EXPORT void fake_new_window(const wchar_t* uri, int user_initiated) {
    later([uri = std::wstring(uri), user_initiated] {
        NewWindowArgs args;
        args.lpVtbl = &kNewWindowArgsVtbl;
        args.uri = uri;
        args.user = user_initiated;
        if (g_current) g_current->new_windows.raise(&g_current->view, &args);
    });
}

// A whole navigation of the top frame to uri: start, commit, end.
FAKE_EXPORT void fake_new_document(const wchar_t* uri) {
    play_document(uri);
}

// The steps of one navigation of the top frame, played apart: a start returns the
// navigation's id; it then commits a document (the runtime's error page when error_page) or
// ends without one.
FAKE_EXPORT UINT64 fake_navigation_start(const wchar_t* uri) {
    UINT64 id = g_next_navigation++;
    play_start(id, uri);
    return id;
}

FAKE_EXPORT void fake_navigation_commit(UINT64 id, int error_page) {
    play_commit(id, error_page != 0);
}

FAKE_EXPORT void fake_navigation_end(UINT64 id) {
    play_end(id);
}

FAKE_EXPORT void fake_frame_navigation(const wchar_t* uri) {
    later([uri = std::wstring(uri)] {
        StartingArgs args;
        args.lpVtbl = &kStartingArgsVtbl;
        args.uri = uri;
        args.id = g_next_navigation++;
        if (g_current) g_current->frames.raise(&g_current->view, &args);
    });
}

// A process of the runtime fails (COREWEBVIEW2_PROCESS_FAILED_KIND). The browser process
// takes the environment and the document with it, the page's renderer the document.
FAKE_EXPORT void fake_process_failed(int kind) {
    later([kind] {
        record("process failed " + std::to_string(kind));
        if (kind == wv2::kBrowserProcessExited) g_browser_gone = true;
        if (kind == wv2::kBrowserProcessExited || kind == wv2::kRenderProcessExited) {
            g_document.clear();
            g_navigations.clear();
            g_in_flight.clear();
        }
        FailedArgs args;
        args.lpVtbl = &kFailedArgsVtbl;
        args.kind = kind;
        if (g_current) g_current->failed.raise(&g_current->view, &args);
    });
}

// Logs "barrier <n>" once the view's thread has handled everything queued before; returns n.
FAKE_EXPORT int fake_barrier() {
    int n;
    {
        std::lock_guard lock(g_lock);
        n = g_next_barrier++;
    }
    later([n] { barrier_step(n); });
    return n;
}

}  // extern "C"
