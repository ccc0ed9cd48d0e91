/*
 * Brings up a WebView2 view inside a parent window through a chain of asynchronous completions:
 * start creates the environment, its completion creates the controller, the controller's
 * completion configures settings and event handlers and adds the page bridge script, and the
 * script's completion navigates and signals ready. Every callback captures self_, a shared cell
 * holding this object's pointer; drop_controller empties the cell and makes a new one, so
 * callbacks of a closed controller find null and do nothing. When a process that carries the top
 * document fails, the view is rebuilt from the main thread, within the limit that recoveries_
 * allows.
 */
#include "shell/windows/browser_view.h"

#include <cstdio>

#include "platform/windows/wide.h"
#include "shell/windows/main_thread.h"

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
using NavigationStarting =
    Callback<wv2::NavigationStartingEventHandler, wv2::NavigationStartingEventHandlerVtbl,
             wv2::WebView*, wv2::NavigationStartingEventArgs*>;
using NavigationCompleted =
    Callback<wv2::NavigationCompletedEventHandler, wv2::NavigationCompletedEventHandlerVtbl,
             wv2::WebView*, wv2::NavigationCompletedEventArgs*>;
using ProcessFailed = Callback<wv2::ProcessFailedEventHandler, wv2::ProcessFailedEventHandlerVtbl,
                               wv2::WebView*, wv2::ProcessFailedEventArgs*>;

std::string hresult_text(HRESULT hr) {
    char code[16];
    // The code is printed as eight hex digits after the system's message, so an HRESULT of 5 ends
    // in "(0x00000005)".
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return platform::system_message(static_cast<DWORD>(hr)) + " (" + code + ")";
}

void print_line(const std::string& text) {
    std::fprintf(stderr, "[tandrel] %s\n", text.c_str());
    std::fflush(stderr);
}

// Registers a handler object, handing our reference over to the view.
template <class Handler, class Add>
HRESULT add_handler(Handler* handler, Add&& add) {
    wv2::EventRegistrationToken token{};
    // The registration token stays local, so a handler is never removed on its own; it lives as
    // long as the view keeps it.
    HRESULT hr = add(handler, &token);
    handler->lpVtbl->Release(handler);
    return hr;
}

// The failures that take the top document with them, as the line on standard error names
// them; the runtime restarts its other processes itself.
const char* lost_document(int kind) {
    // Any other kind gives nullptr, which on_process_failed takes as a failure it leaves alone.
    switch (kind) {
        case wv2::kBrowserProcessExited:
            return "the WebView2 browser process exited";
        case wv2::kRenderProcessExited:
            return "the page's WebView2 renderer process exited";
        case wv2::kRenderProcessUnresponsive:
            return "the page's WebView2 renderer process stopped responding";
        default:
            return nullptr;
    }
}

}  // namespace

BrowserView::BrowserView(HWND parent, ViewOptions options, ViewEvents events)
    : parent_(parent), options_(std::move(options)), events_(std::move(events)) {}

BrowserView::~BrowserView() {
    close();
}

Status BrowserView::start(wv2::CreateEnvironmentFn create_environment) {
    create_environment_ = create_environment;
    // Starting afresh, as remake does after the browser process exits, gives the environment its
    // one retry again.
    environment_tries_ = 0;
    return make_environment();
}

Status BrowserView::make_environment() {
    // With the count below 2 when creation fails, on_environment tries again: the first call makes
    // it 1, the retry 2, and a second failure is reported.
    ++environment_tries_;
    auto* done = EnvironmentDone::make(wv2::kIidEnvironmentCompletedHandler,
                                       [self = self_](HRESULT hr, wv2::Environment* env) {
                                           // The lambda holds the cell, not this, so a completion
                                           // after close or a remake reaches no object.
                                           return *self ? (*self)->on_environment(hr, env) : S_OK;
                                       });
    HRESULT hr = create_environment_(TRUE, wv2::kInstalledRuntime,
                                     options_.user_data_folder.c_str(), nullptr, done);
    // By COM rules the callee takes its own reference if it keeps the handler; ours is released
    // here either way.
    done->lpVtbl->Release(done);
    // Only a failure of the call itself comes back here; a failure that arrives later goes through
    // report.
    if (FAILED(hr)) return err("cannot create the WebView2 environment: " + hresult_text(hr));
    return {};
}

Status BrowserView::make_controller() {
    auto* done = ControllerDone::make(wv2::kIidControllerCompletedHandler,
                                      [self = self_](HRESULT hr, wv2::Controller* c) {
                                          return *self ? (*self)->on_controller(hr, c) : S_OK;
                                      });
    wv2::Environment* env = environment_.get();
    HRESULT hr = env->lpVtbl->CreateCoreWebView2Controller(env, parent_, done);
    done->lpVtbl->Release(done);
    if (FAILED(hr)) return err("cannot create the WebView2 controller: " + hresult_text(hr));
    return {};
}

void BrowserView::report(const std::string& error) {
    // Once the view stood, the window stays and says why it is empty; before, start-up fails.
    if (shown_) {
        print_line("cannot make the view again: " + error);
    } else if (events_.failed) {
        events_.failed(error);
    }
}

void BrowserView::fail(const std::string& step, HRESULT result) {
    report(step + ": " + hresult_text(result));
}

HRESULT BrowserView::on_environment(HRESULT result, wv2::Environment* created) {
    if (FAILED(result) || !created) {
        // The runtime's own loader tries once more before it gives up.
        if (environment_tries_ < 2) {
            // The retry's own failure to start is reported; its later failure comes back to this
            // method.
            if (Status again = make_environment(); !again) report(again.error());
            return S_OK;
        }
        // A success code with no environment still needs a code for the message, so E_POINTER
        // stands in.
        fail("cannot create the WebView2 environment", FAILED(result) ? result : E_POINTER);
        return S_OK;
    }
    // What the runtime hands back is asked for the interface we call, as its loader does.
    Ref<wv2::Environment> env;
    HRESULT hr = created->lpVtbl->QueryInterface(created, wv2::kIidEnvironment,
                                                 reinterpret_cast<void**>(env.put()));
    if (FAILED(hr) || !env) {
        fail("cannot create the WebView2 environment", FAILED(hr) ? hr : E_NOINTERFACE);
        return S_OK;
    }
    // The environment is kept so that losing only a renderer can make a new controller without a
    // new environment.
    environment_ = std::move(env);
    if (Status made = make_controller(); !made) report(made.error());
    return S_OK;
}

HRESULT BrowserView::on_controller(HRESULT result, wv2::Controller* controller) {
    if (FAILED(result) || !controller) {
        fail("cannot create the WebView2 controller", FAILED(result) ? result : E_POINTER);
        return S_OK;
    }
    controller_ = Ref<wv2::Controller>::borrow(controller);
    // A configure failure is reported, but controller_ stays set, so resize, moved and focus still
    // reach it.
    if (auto configured = configure(); !configured) report(configured.error());
    return S_OK;
}

Status BrowserView::configure() {
    wv2::Controller* c = controller_.get();
    // When the second controller interface is not available, the background is left at the
    // runtime's default and no error is raised.
    if (options_.background) {
        // The view's colour before the page paints; the second interface holds the setter.
        Ref<wv2::Controller> c2;
        if (SUCCEEDED(c->lpVtbl->QueryInterface(c, wv2::kIidController2,
                                                reinterpret_cast<void**>(c2.put())))) {
            const auto& rgba = *options_.background;
            // The colour is handed over in alpha, red, green, blue order, whatever order the
            // option stores it in.
            c2->lpVtbl->put_DefaultBackgroundColor(
                c2.get(), wv2::Color{rgba.alpha, rgba.red, rgba.green, rgba.blue});
        }
    }
    // The first bounds cover the parent's whole client area; later changes come through resize.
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
    // A setting left at the runtime's default would change what the page can do, silently.
    const std::pair<const char*, HRESULT> set[] = {
        {"IsScriptEnabled", s->lpVtbl->put_IsScriptEnabled(s, TRUE)},
        {"IsWebMessageEnabled", s->lpVtbl->put_IsWebMessageEnabled(s, TRUE)},
        {"AreHostObjectsAllowed", s->lpVtbl->put_AreHostObjectsAllowed(s, FALSE)},
        {"IsZoomControlEnabled", s->lpVtbl->put_IsZoomControlEnabled(s, FALSE)},
        {"AreDevToolsEnabled", s->lpVtbl->put_AreDevToolsEnabled(s, options_.devtools)},
    };
    for (const auto& [setting, result] : set) {
        if (FAILED(result)) {
            return err(std::string("cannot set the WebView2 setting ") + setting + ": " +
                       hresult_text(result));
        }
    }

    // The handlers are in place before the script and the navigation, so no message or navigation
    // event of the first document goes unheard.
    if (Status added = add_handlers(v); !added) return added;

    // Navigate once the script is in place, so the first document gets it too.
    auto* added = ScriptAdded::make(wv2::kIidAddScriptCompletedHandler,
                                    [self = self_](HRESULT result, LPCWSTR) {
                                        return *self ? (*self)->on_script_added(result) : S_OK;
                                    });
    std::wstring script = platform::to_wide(options_.script);
    hr = v->lpVtbl->AddScriptToExecuteOnDocumentCreated(v, script.c_str(), added);
    added->lpVtbl->Release(added);
    if (FAILED(hr)) return err("cannot add the page bridge: " + hresult_text(hr));
    // If the parent window held the keyboard focus, it moves into the view so typing reaches the
    // page.
    if (GetFocus() == parent_) focus();
    return {};
}

Status BrowserView::add_handlers(wv2::WebView* v) {
    // The handlers reach this object only while their controller is open: the runtime may call
    // them late.
    auto self = self_;
    // Event callbacks that need only events_ read them through this, which gives nullptr once the
    // cell has been emptied.
    auto events = [self]() -> ViewEvents* { return *self ? &(*self)->events_ : nullptr; };
    const std::pair<const char*, HRESULT> added[] = {
        {"WebMessageReceived",
         add_handler(
             MessageReceived::make(wv2::kIidWebMessageReceivedEventHandler,
                                   [self](wv2::WebView*, wv2::WebMessageReceivedEventArgs* a) {
                                       return *self ? (*self)->on_message(a) : S_OK;
                                   }),
             [v](auto* h, auto* t) { return v->lpVtbl->add_WebMessageReceived(v, h, t); })},
        {"NewWindowRequested",
         add_handler(
             NewWindowRequested::make(wv2::kIidNewWindowRequestedEventHandler,
                                      [self](wv2::WebView*, wv2::NewWindowRequestedEventArgs* a) {
                                          // Handled is set before the cell is checked, so even a
                                          // view being torn down opens no window of its own.
                                          a->lpVtbl->put_Handled(a, TRUE);  // never a second window
                                          return *self ? (*self)->on_new_window(a) : S_OK;
                                      }),
             [v](auto* h, auto* t) { return v->lpVtbl->add_NewWindowRequested(v, h, t); })},
        {"NavigationStarting",
         add_handler(
             NavigationStarting::make(wv2::kIidNavigationStartingEventHandler,
                                      [events](wv2::WebView*, wv2::NavigationStartingEventArgs* a) {
                                          // If the id cannot be read, the listener receives 0.
                                          UINT64 id = 0;
                                          a->lpVtbl->get_NavigationId(a, &id);
                                          if (auto* e = events(); e && e->navigation_started)
                                              e->navigation_started(id);
                                          return S_OK;
                                      }),
             [v](auto* h, auto* t) { return v->lpVtbl->add_NavigationStarting(v, h, t); })},
        {"ContentLoading",
         add_handler(
             ContentLoading::make(wv2::kIidContentLoadingEventHandler,
                                  [self](wv2::WebView* sender, wv2::ContentLoadingEventArgs* a) {
                                      return *self ? (*self)->on_document(sender, a) : S_OK;
                                  }),
             [v](auto* h, auto* t) { return v->lpVtbl->add_ContentLoading(v, h, t); })},
        {"NavigationCompleted",
         add_handler(
             NavigationCompleted::make(
                 wv2::kIidNavigationCompletedEventHandler,
                 [events](wv2::WebView*, wv2::NavigationCompletedEventArgs* a) {
                     UINT64 id = 0;
                     a->lpVtbl->get_NavigationId(a, &id);
                     if (auto* e = events(); e && e->navigation_ended) e->navigation_ended(id);
                     return S_OK;
                 }),
             [v](auto* h, auto* t) { return v->lpVtbl->add_NavigationCompleted(v, h, t); })},
        {"FrameNavigationStarting",
         add_handler(
             NavigationStarting::make(wv2::kIidNavigationStartingEventHandler,
                                      [events](wv2::WebView*, wv2::NavigationStartingEventArgs* a) {
                                          // Frame navigations reuse the navigation-starting
                                          // handler type but pass on only the URL; a null URI is
                                          // handed to take_co_string as is.
                                          LPWSTR uri = nullptr;
                                          a->lpVtbl->get_Uri(a, &uri);
                                          std::string url = platform::take_co_string(uri);
                                          if (auto* e = events(); e && e->frame_navigation)
                                              e->frame_navigation(url);
                                          return S_OK;
                                      }),
             [v](auto* h, auto* t) { return v->lpVtbl->add_FrameNavigationStarting(v, h, t); })},
        {"ProcessFailed",
         add_handler(ProcessFailed::make(wv2::kIidProcessFailedEventHandler,
                                         [self](wv2::WebView*, wv2::ProcessFailedEventArgs* a) {
                                             return *self ? (*self)->on_process_failed(a) : S_OK;
                                         }),
                     [v](auto* h, auto* t) { return v->lpVtbl->add_ProcessFailed(v, h, t); })},
    };
    // A handler that is not there leaves the page without a road it needs, silently.
    for (const auto& [event, hr] : added) {
        if (FAILED(hr)) {
            return err(std::string("cannot register the WebView2 ") + event +
                       " handler: " + hresult_text(hr));
        }
    }
    return {};
}

HRESULT BrowserView::on_message(wv2::WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->lpVtbl->get_Source(args, &source);
    // The sender's source goes to the listener with every message, so it can decide whether to act
    // on it.
    std::string from = platform::take_co_string(source);
    LPWSTR text = nullptr;
    std::optional<std::string> body;
    // A message that is not a string, such as one posted as JSON, leaves body empty, and the
    // listener still gets the source.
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
    // Handled was already set in the registering lambda, so the listener decides what happens with
    // the URL, for example by its user-initiated flag.
    if (events_.new_window) events_.new_window(platform::take_co_string(uri), user);
    return S_OK;
}

HRESULT BrowserView::on_document(wv2::WebView* sender, wv2::ContentLoadingEventArgs* args) {
    UINT64 id = 0;
    args->lpVtbl->get_NavigationId(args, &id);
    BOOL error_page = FALSE;
    args->lpVtbl->get_IsErrorPage(args, &error_page);
    // The view's source is the committed document's by now (SourceChanged came first).
    LPWSTR source = nullptr;
    // A source that cannot be read marks the document as an error page, so no listener trusts its
    // URL.
    if (FAILED(sender->lpVtbl->get_Source(sender, &source))) error_page = TRUE;
    std::string url = platform::take_co_string(source);
    if (events_.document) events_.document(id, url, error_page != FALSE);
    return S_OK;
}

HRESULT BrowserView::on_process_failed(wv2::ProcessFailedEventArgs* args) {
    int kind = -1;
    args->lpVtbl->get_ProcessFailedKind(args, &kind);
    const char* what = lost_document(kind);
    if (!what) return S_OK;
    // When the limit refuses, the view stays down until something else makes it again; the printed
    // line speaks of one minute.
    if (!recoveries_.allow(kind, RecoveryLimit::Clock::now())) {
        print_line(std::string(what) + " again within a minute; the view is not made again");
        return S_OK;
    }
    print_line(std::string(what) + "; making the view again");
    // Not from inside the runtime's own event: the controller is closed on the way.
    bool new_environment = kind == wv2::kBrowserProcessExited;
    // The rebuild runs later on the main thread, since it closes the very controller whose event
    // is running; the cell check skips it if the view was dropped in between.
    post_to_main([self = self_, new_environment] {
        if (*self) (*self)->remake(new_environment);
    });
    return S_OK;
}

void BrowserView::remake(bool new_environment) {
    // The old controller is closed and its handlers silenced before the listener hears of the
    // loss, and only then is a new one asked for.
    drop_controller();
    if (events_.lost) events_.lost();
    Status made;
    if (new_environment) {
        // The environment went with its browser process.
        environment_.reset();
        // start sets the try count back to 0, so the new environment may also be retried once.
        made = start(create_environment_);
    } else {
        made = make_controller();
    }
    if (!made) report(made.error());
}

HRESULT BrowserView::on_script_added(HRESULT result) {
    // A completion arriving after the view was dropped has nothing to navigate.
    if (!view_) return S_OK;
    if (FAILED(result)) {
        fail("cannot add the page bridge", result);
        return S_OK;
    }
    // shown_ is set before navigating, so a later failure is printed instead of failing start-up,
    // and ready fires only for the first view, not after a rebuild.
    bool first = !shown_;
    shown_ = true;
    std::wstring url = platform::to_wide(options_.url);
    if (HRESULT hr = view_->lpVtbl->Navigate(view_.get(), url.c_str()); FAILED(hr))
        print_line("cannot open " + options_.url + ": " + hresult_text(hr));
    if (first && events_.ready) events_.ready();
    return S_OK;
}

void BrowserView::resize(RECT client) {
    // Before a controller exists a resize does nothing; configure takes the parent's client area
    // itself.
    if (controller_) controller_->lpVtbl->put_Bounds(controller_.get(), client);
}

void BrowserView::moved() {
    if (controller_) controller_->lpVtbl->NotifyParentWindowPositionChanged(controller_.get());
}

void BrowserView::focus() {
    if (controller_) controller_->lpVtbl->MoveFocus(controller_.get(), wv2::kMoveFocusProgrammatic);
}

void BrowserView::post_json(const std::string& json) {
    // Messages posted before the view exists, during a rebuild or after close are dropped, not
    // queued.
    if (!view_ || closed_) return;
    std::wstring text = platform::to_wide(json);
    view_->lpVtbl->PostWebMessageAsJson(view_.get(), text.c_str());
}

void BrowserView::drop_controller() {
    // The old controller's handlers go quiet; the next one gets handlers of its own.
    *self_ = nullptr;
    // The old cell stays null for the callbacks that still hold it, while the next controller's
    // callbacks get the fresh cell pointing here.
    self_ = std::make_shared<BrowserView*>(this);
    view_.reset();
    // view_ is released before the controller closes, so nothing reaches the view through this
    // object during the close.
    if (controller_) controller_->lpVtbl->Close(controller_.get());
    controller_.reset();
}

void BrowserView::close() {
    // A second close, including the one in the destructor, does nothing.
    if (closed_) return;
    closed_ = true;
    // drop_controller leaves a fresh live cell, which is then emptied too, so no callback of any
    // generation reaches this object after close.
    drop_controller();
    *self_ = nullptr;
    environment_.reset();
}

}  // namespace tandrel::shell::windows
