#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "context/window_settings.h"
#include "shell/windows/com.h"
#include "shell/windows/webview2_abi.h"

namespace tandrel::shell::windows {

struct ViewOptions {
    std::wstring user_data_folder;
    std::string script;  // run at document start
    std::string url;     // the first navigation
    std::optional<context::Rgba> background;
};

// What the view reports; called on the main thread.
struct ViewEvents {
    // A message posted by a document: the URI of the document that sent it and its text
    // (nullopt when it is not a string).
    std::function<void(const std::string& source, const std::optional<std::string>& text)> message;
    // A request for a new window; it is always handled here, so none opens.
    std::function<void(const std::string& uri, bool user_initiated)> new_window;
    // A new document starts loading in the top frame.
    std::function<void()> document;
    // The view could not be made; the shell cannot go on.
    std::function<void(const std::string& error)> failed;
};

// The WebView2 browser view inside the main window, made asynchronously: environment,
// controller, settings, the script at document start, then the first navigation.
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
    void close();

private:
    HRESULT on_environment(HRESULT result, wv2::Environment* environment);
    HRESULT on_controller(HRESULT result, wv2::Controller* controller);
    Status configure();
    HRESULT on_message(wv2::WebMessageReceivedEventArgs* args);
    HRESULT on_new_window(wv2::NewWindowRequestedEventArgs* args);
    HRESULT on_script_added(HRESULT result);
    void fail(const std::string& step, HRESULT result);

    HWND parent_;
    ViewOptions options_;
    ViewEvents events_;
    Ref<wv2::Environment> environment_;
    Ref<wv2::Controller> controller_;
    Ref<wv2::WebView> view_;
    bool closed_ = false;
    // What the runtime's handlers reach; emptied by close().
    std::shared_ptr<BrowserView*> self_ = std::make_shared<BrowserView*>(this);
};

}  // namespace tandrel::shell::windows
