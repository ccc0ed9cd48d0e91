#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "context/window_settings.h"
#include "shell/windows/com.h"
#include "shell/windows/recovery_limit.h"
#include "shell/windows/webview2_abi.h"

namespace tandrel::shell::windows {

struct ViewOptions {
    std::wstring user_data_folder;
    std::string script;  // run at document start
    std::string url;     // the first navigation
    std::optional<context::Rgba> background;
    bool devtools = false;
};

// What the view reports; called on the main thread.
struct ViewEvents {
    // A message posted by a document: the URI of the document that sent it and its text
    // (nullopt when it is not a string).
    std::function<void(const std::string& source, const std::optional<std::string>& text)> message;
    // A request for a new window; it is always handled here, so none opens.
    std::function<void(const std::string& uri, bool user_initiated)> new_window;
    // The top frame starts a navigation, and its end (with or without a document of its own).
    std::function<void(std::uint64_t id)> navigation_started;
    std::function<void(std::uint64_t id)> navigation_ended;
    // A new document committed on top: its address, and whether it is the runtime's error page.
    std::function<void(std::uint64_t id, const std::string& source, bool error_page)> document;
    // A frame of the top document heads for url.
    std::function<void(const std::string& url)> frame_navigation;
    // The view's processes failed and the view is being made again: no document is shown.
    std::function<void()> lost;
    // The view could not be made at start-up; the shell cannot go on.
    std::function<void(const std::string& error)> failed;
    // The view stands for the first time and heads for its page: the window is made.
    std::function<void()> ready;
};

// The WebView2 browser view inside the main window, made asynchronously: environment,
// controller, settings, handlers, the script at document start, then the first navigation.
// Made again when its processes fail.
class BrowserView {
public:
    BrowserView(HWND parent, ViewOptions options, ViewEvents events);
    ~BrowserView();
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    // Starts making the view; failures after this point arrive through events.failed.
    Status start(wv2::CreateEnvironmentFn create_environment);
    void resize(RECT client);
    void moved();
    void focus();
    // Posts a JSON text to the top document's channel; dropped before the view exists.
    void post_json(const std::string& json);
    // Closes the controller; the parent window must still exist.
    void close();

private:
    Status make_environment();
    Status make_controller();
    HRESULT on_environment(HRESULT result, wv2::Environment* environment);
    HRESULT on_controller(HRESULT result, wv2::Controller* controller);
    Status configure();
    Status add_handlers(wv2::WebView* v);
    HRESULT on_message(wv2::WebMessageReceivedEventArgs* args);
    HRESULT on_new_window(wv2::NewWindowRequestedEventArgs* args);
    HRESULT on_document(wv2::WebView* sender, wv2::ContentLoadingEventArgs* args);
    HRESULT on_process_failed(wv2::ProcessFailedEventArgs* args);
    HRESULT on_script_added(HRESULT result);
    void remake(bool new_environment);
    void drop_controller();
    void fail(const std::string& step, HRESULT result);
    void report(const std::string& error);

    HWND parent_;
    ViewOptions options_;
    ViewEvents events_;
    wv2::CreateEnvironmentFn create_environment_ = nullptr;
    int environment_tries_ = 0;
    bool shown_ = false;  // the first navigation was asked for
    RecoveryLimit recoveries_;
    Ref<wv2::Environment> environment_;
    Ref<wv2::Controller> controller_;
    Ref<wv2::WebView> view_;
    bool closed_ = false;
    // What the runtime's handlers reach; emptied with the controller they were made for.
    std::shared_ptr<BrowserView*> self_ = std::make_shared<BrowserView*>(this);
};

}  // namespace tandrel::shell::windows
