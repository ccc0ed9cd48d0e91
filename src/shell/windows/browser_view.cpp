#include "shell/windows/browser_view.h"

#include <cstdio>

#include "platform/windows/wide.h"

namespace tandrel::shell::windows {

namespace {

using EnvironmentDone = Callback<wv2::EnvironmentCompletedHandler,
                                 wv2::EnvironmentCompletedHandlerVtbl, HRESULT, wv2::Environment*>;
using ControllerDone = Callback<wv2::ControllerCompletedHandler,
                                wv2::ControllerCompletedHandlerVtbl, HRESULT, wv2::Controller*>;
using ScriptAdded =
    Callback<wv2::AddScriptCompletedHandler, wv2::AddScriptCompletedHandlerVtbl, HRESULT, LPCWSTR>;
using MessageReceived =
    Callback<wv2::WebMessageReceivedEventHandler, wv2::WebMessageReceivedEventHandlerVtbl,
             wv2::WebView*, wv2::WebMessageReceivedEventArgs*>;
using NewWindowRequested =
    Callback<wv2::NewWindowRequestedEventHandler, wv2::NewWindowRequestedEventHandlerVtbl,
             wv2::WebView*, wv2::NewWindowRequestedEventArgs*>;
using ContentLoading =
    Callback<wv2::ContentLoadingEventHandler, wv2::ContentLoadingEventHandlerVtbl, wv2::WebView*,
             wv2::ContentLoadingEventArgs*>;

std::string hresult_text(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return platform::system_message(static_cast<DWORD>(hr)) + " (" + code + ")";
}

// Registers a handler object, handing our reference over to the view.
template <class Handler, class Add>
HRESULT add_handler(Handler* handler, Add&& add) {
    wv2::EventRegistrationToken token{};
    HRESULT hr = add(handler, &token);
    handler->lpVtbl->Release(handler);
    return hr;
}

}  // namespace

BrowserView::BrowserView(HWND parent, ViewOptions options, ViewEvents events)
    : parent_(parent), options_(std::move(options)), events_(std::move(events)) {}

BrowserView::~BrowserView() {
    close();
}

Status BrowserView::start(wv2::CreateEnvironmentFn create_environment) {
    auto* done = EnvironmentDone::make(wv2::kIidEnvironmentCompletedHandler,
                                       [self = self_](HRESULT hr, wv2::Environment* env) {
                                           return *self ? (*self)->on_environment(hr, env) : S_OK;
                                       });
    HRESULT hr = create_environment(TRUE, wv2::kInstalledRuntime, options_.user_data_folder.c_str(),
                                    nullptr, done);
    done->lpVtbl->Release(done);
    if (FAILED(hr)) return err("cannot create the WebView2 environment: " + hresult_text(hr));
    return {};
}

void BrowserView::fail(const std::string& step, HRESULT result) {
    if (events_.failed) events_.failed(step + ": " + hresult_text(result));
}

HRESULT BrowserView::on_environment(HRESULT result, wv2::Environment* environment) {
    if (FAILED(result) || !environment) {
        fail("cannot create the WebView2 environment", FAILED(result) ? result : E_POINTER);
        return S_OK;
    }
    environment_ = Ref<wv2::Environment>::borrow(environment);
    auto* done = ControllerDone::make(wv2::kIidControllerCompletedHandler,
                                      [self = self_](HRESULT hr, wv2::Controller* c) {
                                          return *self ? (*self)->on_controller(hr, c) : S_OK;
                                      });
    HRESULT hr = environment->lpVtbl->CreateCoreWebView2Controller(environment, parent_, done);
    done->lpVtbl->Release(done);
    if (FAILED(hr)) fail("cannot create the WebView2 controller", hr);
    return S_OK;
}

HRESULT BrowserView::on_controller(HRESULT result, wv2::Controller* controller) {
    if (FAILED(result) || !controller) {
        fail("cannot create the WebView2 controller", FAILED(result) ? result : E_POINTER);
        return S_OK;
    }
    controller_ = Ref<wv2::Controller>::borrow(controller);
    if (auto configured = configure(); !configured) {
        if (events_.failed) events_.failed(configured.error());
    }
    return S_OK;
}

Status BrowserView::configure() {
    wv2::Controller* c = controller_.get();
    if (options_.background) {
        // The view's colour before the page paints; the second interface holds the setter.
        Ref<wv2::Controller> c2;
        if (SUCCEEDED(c->lpVtbl->QueryInterface(c, wv2::kIidController2,
                                                reinterpret_cast<void**>(c2.put())))) {
            const auto& rgba = *options_.background;
            c2->lpVtbl->put_DefaultBackgroundColor(
                c2.get(), wv2::Color{rgba.alpha, rgba.red, rgba.green, rgba.blue});
        }
    }
    c->lpVtbl->put_Bounds(c, [this] {
        RECT r{};
        GetClientRect(parent_, &r);
        return r;
    }());
    c->lpVtbl->put_IsVisible(c, TRUE);
    HRESULT hr = c->lpVtbl->get_CoreWebView2(c, view_.put());
    if (FAILED(hr) || !view_) return err("cannot reach the WebView2 view: " + hresult_text(hr));
    wv2::WebView* v = view_.get();

    Ref<wv2::Settings> settings;
    hr = v->lpVtbl->get_Settings(v, settings.put());
    if (FAILED(hr) || !settings) {
        return err("cannot reach the WebView2 settings: " + hresult_text(hr));
    }
    wv2::Settings* s = settings.get();
    s->lpVtbl->put_IsScriptEnabled(s, TRUE);
    s->lpVtbl->put_IsWebMessageEnabled(s, TRUE);
    s->lpVtbl->put_AreHostObjectsAllowed(s, FALSE);
    s->lpVtbl->put_IsZoomControlEnabled(s, FALSE);

    // The handlers reach this object only while it is open: the runtime may call them late.
    auto self = self_;
    add_handler(MessageReceived::make(wv2::kIidWebMessageReceivedEventHandler,
                                      [self](wv2::WebView*, wv2::WebMessageReceivedEventArgs* a) {
                                          return *self ? (*self)->on_message(a) : S_OK;
                                      }),
                [v](auto* h, auto* t) { return v->lpVtbl->add_WebMessageReceived(v, h, t); });
    add_handler(
        NewWindowRequested::make(wv2::kIidNewWindowRequestedEventHandler,
                                 [self](wv2::WebView*, wv2::NewWindowRequestedEventArgs* a) {
                                     a->lpVtbl->put_Handled(a, TRUE);  // never a second window
                                     return *self ? (*self)->on_new_window(a) : S_OK;
                                 }),
        [v](auto* h, auto* t) { return v->lpVtbl->add_NewWindowRequested(v, h, t); });
    add_handler(ContentLoading::make(wv2::kIidContentLoadingEventHandler,
                                     [self](wv2::WebView*, wv2::ContentLoadingEventArgs*) {
                                         if (*self && (*self)->events_.document)
                                             (*self)->events_.document();
                                         return S_OK;
                                     }),
                [v](auto* h, auto* t) { return v->lpVtbl->add_ContentLoading(v, h, t); });

    // Navigate once the script is in place, so the first document gets it too.
    auto* added =
        ScriptAdded::make(wv2::kIidAddScriptCompletedHandler, [self](HRESULT result, LPCWSTR) {
            return *self ? (*self)->on_script_added(result) : S_OK;
        });
    std::wstring script = platform::to_wide(options_.script);
    hr = v->lpVtbl->AddScriptToExecuteOnDocumentCreated(v, script.c_str(), added);
    added->lpVtbl->Release(added);
    if (FAILED(hr)) return err("cannot add the page bridge: " + hresult_text(hr));
    if (GetFocus() == parent_) focus();
    return {};
}

HRESULT BrowserView::on_message(wv2::WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->lpVtbl->get_Source(args, &source);
    std::string from = platform::take_co_string(source);
    LPWSTR text = nullptr;
    std::optional<std::string> body;
    if (SUCCEEDED(args->lpVtbl->TryGetWebMessageAsString(args, &text)))
        body = platform::take_co_string(text);
    if (events_.message) events_.message(from, body);
    return S_OK;
}

HRESULT BrowserView::on_new_window(wv2::NewWindowRequestedEventArgs* args) {
    LPWSTR uri = nullptr;
    args->lpVtbl->get_Uri(args, &uri);
    BOOL user = FALSE;
    args->lpVtbl->get_IsUserInitiated(args, &user);
    if (events_.new_window) events_.new_window(platform::take_co_string(uri), user);
    return S_OK;
}

HRESULT BrowserView::on_script_added(HRESULT result) {
    if (!view_) return S_OK;
    if (FAILED(result)) {
        fail("cannot add the page bridge", result);
        return S_OK;
    }
    std::wstring url = platform::to_wide(options_.url);
    view_->lpVtbl->Navigate(view_.get(), url.c_str());
    return S_OK;
}

void BrowserView::resize(RECT client) {
    if (controller_) controller_->lpVtbl->put_Bounds(controller_.get(), client);
}

void BrowserView::moved() {
    if (controller_) controller_->lpVtbl->NotifyParentWindowPositionChanged(controller_.get());
}

void BrowserView::focus() {
    if (controller_) controller_->lpVtbl->MoveFocus(controller_.get(), wv2::kMoveFocusProgrammatic);
}

void BrowserView::post_json(const std::string& json) {
    if (!view_ || closed_) return;
    std::wstring text = platform::to_wide(json);
    view_->lpVtbl->PostWebMessageAsJson(view_.get(), text.c_str());
}

void BrowserView::close() {
    if (closed_) return;
    closed_ = true;
    *self_ = nullptr;
    view_.reset();
    if (controller_) controller_->lpVtbl->Close(controller_.get());
    controller_.reset();
    environment_.reset();
}

}  // namespace tandrel::shell::windows
