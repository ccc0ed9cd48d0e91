// A stand-in for the WebView2 runtime's client DLL, built from the same interface facts as
// the shell. It records every call the shell makes, in order, one line each, answers the way
// the runtime does (completion handlers later, on the view's thread), and plays events back
// on request: messages posted by documents, new-window requests, new documents.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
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

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::string> g_log;
std::wstring g_script;
std::wstring g_source;
HRESULT g_environment_result = S_OK;
HWND g_parent = nullptr;
HWND g_queue = nullptr;  // message-only window on the view's thread
std::vector<wv2::WebMessageReceivedEventHandler*> g_message_handlers;
std::vector<wv2::NewWindowRequestedEventHandler*> g_new_window_handlers;
std::vector<wv2::ContentLoadingEventHandler*> g_document_handlers;
std::int64_t g_next_token = 1;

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
void hold(std::vector<H*>& list, H* handler, wv2::EventRegistrationToken* token, const char* name) {
    handler->lpVtbl->AddRef(handler);
    list.push_back(handler);
    if (token) token->value = g_next_token++;
    record(name);
}

// ---- Settings
wv2::Settings g_settings;
const wv2::SettingsVtbl kSettingsVtbl = {
    .QueryInterface = [](wv2::Settings* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidSettings}, "Settings");
    },
    .AddRef = keep<wv2::Settings>,
    .Release = keep<wv2::Settings>,
    .put_IsScriptEnabled = [](wv2::Settings*, BOOL v) -> HRESULT {
        record("put_IsScriptEnabled " + std::to_string(v));
        return S_OK;
    },
    .put_IsWebMessageEnabled = [](wv2::Settings*, BOOL v) -> HRESULT {
        record("put_IsWebMessageEnabled " + std::to_string(v));
        return S_OK;
    },
    .put_AreHostObjectsAllowed = [](wv2::Settings*, BOOL v) -> HRESULT {
        record("put_AreHostObjectsAllowed " + std::to_string(v));
        return S_OK;
    },
    .put_IsZoomControlEnabled = [](wv2::Settings*, BOOL v) -> HRESULT {
        record("put_IsZoomControlEnabled " + std::to_string(v));
        return S_OK;
    },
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

wv2::ContentLoadingEventArgs g_content_args;
const wv2::ContentLoadingEventArgsVtbl kContentArgsVtbl = {
    .QueryInterface = [](wv2::ContentLoadingEventArgs* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {}, "ContentLoadingArgs");
    },
    .AddRef = keep<wv2::ContentLoadingEventArgs>,
    .Release = keep<wv2::ContentLoadingEventArgs>,
};

// ---- The view
wv2::WebView g_view;

void play_document(std::wstring uri) {
    later([uri] {
        g_source = uri;
        for (auto* h : g_document_handlers)
            h->lpVtbl->Invoke(h, &g_view, &g_content_args);
    });
}

const wv2::WebViewVtbl kWebViewVtbl = {
    .QueryInterface = [](wv2::WebView* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidWebView}, "WebView");
    },
    .AddRef = keep<wv2::WebView>,
    .Release = keep<wv2::WebView>,
    .get_Settings = [](wv2::WebView*, wv2::Settings** s) -> HRESULT {
        record("get_Settings");
        *s = &g_settings;
        return S_OK;
    },
    .get_Source = [](wv2::WebView*, LPWSTR* uri) -> HRESULT {
        record("get_Source");
        *uri = co_copy(g_source);
        return S_OK;
    },
    .Navigate = [](wv2::WebView*, LPCWSTR uri) -> HRESULT {
        record("Navigate " + narrow(uri));
        play_document(uri);
        return S_OK;
    },
    .add_ContentLoading = [](wv2::WebView*, wv2::ContentLoadingEventHandler* h,
                             wv2::EventRegistrationToken* t) -> HRESULT {
        hold(g_document_handlers, h, t, "add_ContentLoading");
        return S_OK;
    },
    .AddScriptToExecuteOnDocumentCreated = [](wv2::WebView*, LPCWSTR script,
                                              wv2::AddScriptCompletedHandler* h) -> HRESULT {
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
    .PostWebMessageAsJson = [](wv2::WebView*, LPCWSTR json) -> HRESULT {
        record("PostWebMessageAsJson " + narrow(json));
        return S_OK;
    },
    .add_WebMessageReceived = [](wv2::WebView*, wv2::WebMessageReceivedEventHandler* h,
                                 wv2::EventRegistrationToken* t) -> HRESULT {
        hold(g_message_handlers, h, t, "add_WebMessageReceived");
        return S_OK;
    },
    .add_NewWindowRequested = [](wv2::WebView*, wv2::NewWindowRequestedEventHandler* h,
                                 wv2::EventRegistrationToken* t) -> HRESULT {
        hold(g_new_window_handlers, h, t, "add_NewWindowRequested");
        return S_OK;
    },
};

// ---- The controller (and its second interface)
template <class H>
void release_all(std::vector<H*>& list) {
    for (auto* h : list)
        h->lpVtbl->Release(h);
    list.clear();
}

wv2::Controller g_controller;
const wv2::ControllerVtbl kControllerVtbl = {
    .QueryInterface = [](wv2::Controller* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidController, wv2::kIidController2},
                          "ICoreWebView2Controller2");
    },
    .AddRef = keep<wv2::Controller>,
    .Release = keep<wv2::Controller>,
    .put_IsVisible = [](wv2::Controller*, BOOL v) -> HRESULT {
        record("put_IsVisible " + std::to_string(v));
        return S_OK;
    },
    .put_Bounds = [](wv2::Controller*, RECT r) -> HRESULT {
        char line[96];
        std::snprintf(line, sizeof line, "put_Bounds %ld,%ld,%ld,%ld", r.left, r.top, r.right,
                      r.bottom);
        record(line);
        return S_OK;
    },
    .MoveFocus = [](wv2::Controller*, int reason) -> HRESULT {
        record("MoveFocus " + std::to_string(reason));
        return S_OK;
    },
    .NotifyParentWindowPositionChanged = [](wv2::Controller*) -> HRESULT {
        record("NotifyParentWindowPositionChanged");
        return S_OK;
    },
    .Close = [](wv2::Controller*) -> HRESULT {
        record("Close");
        release_all(g_message_handlers);
        release_all(g_new_window_handlers);
        release_all(g_document_handlers);
        return S_OK;
    },
    .get_CoreWebView2 = [](wv2::Controller*, wv2::WebView** v) -> HRESULT {
        record("get_CoreWebView2");
        *v = &g_view;
        return S_OK;
    },
    .put_DefaultBackgroundColor = [](wv2::Controller*, wv2::Color c) -> HRESULT {
        char line[64];
        std::snprintf(line, sizeof line, "put_DefaultBackgroundColor A=%d R=%d G=%d B=%d", c.A, c.R,
                      c.G, c.B);
        record(line);
        return S_OK;
    },
};

// ---- The environment
wv2::Environment g_environment;
const wv2::EnvironmentVtbl kEnvironmentVtbl = {
    .QueryInterface = [](wv2::Environment* s, REFIID r, void** o) -> HRESULT {
        return query_self(s, r, o, {wv2::kIidEnvironment}, "Environment");
    },
    .AddRef = keep<wv2::Environment>,
    .Release = keep<wv2::Environment>,
    .CreateCoreWebView2Controller = [](wv2::Environment*, HWND parent,
                                       wv2::ControllerCompletedHandler* h) -> HRESULT {
        g_parent = parent;
        record("CreateCoreWebView2Controller");
        h->lpVtbl->AddRef(h);
        later([h] {
            h->lpVtbl->Invoke(h, S_OK, &g_controller);
            h->lpVtbl->Release(h);
        });
        return S_OK;
    },
};

struct Init {
    Init() {
        g_settings.lpVtbl = &kSettingsVtbl;
        g_content_args.lpVtbl = &kContentArgsVtbl;
        g_view.lpVtbl = &kWebViewVtbl;
        g_controller.lpVtbl = &kControllerVtbl;
        g_environment.lpVtbl = &kEnvironmentVtbl;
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
    HRESULT result = g_environment_result;
    later([handler, result] {
        handler->lpVtbl->Invoke(handler, result, FAILED(result) ? nullptr : &g_environment);
        handler->lpVtbl->Release(handler);
    });
    return S_OK;
}

FAKE_EXPORT void fake_reset(HRESULT environment_result) {
    std::lock_guard lock(g_lock);
    g_log.clear();
    g_script.clear();
    g_source.clear();
    g_environment_result = environment_result;
    g_parent = nullptr;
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
        for (auto* h : g_message_handlers)
            h->lpVtbl->Invoke(h, &g_view, &args);
    });
}

FAKE_EXPORT void fake_new_window(const wchar_t* uri, int user_initiated) {
    later([uri = std::wstring(uri), user_initiated] {
        NewWindowArgs args;
        args.lpVtbl = &kNewWindowArgsVtbl;
        args.uri = uri;
        args.user = user_initiated;
        for (auto* h : g_new_window_handlers)
            h->lpVtbl->Invoke(h, &g_view, &args);
    });
}

FAKE_EXPORT void fake_new_document(const wchar_t* uri) {
    play_document(uri);
}

}  // extern "C"
