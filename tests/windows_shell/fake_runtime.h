#pragma once

// The control side of the fake WebView2 runtime (fake_runtime.cpp), which the tests build as
// EmbeddedBrowserWebView.dll. The shell finds and loads it like the real one; a test reaches
// these functions through the loaded module.

#include <windows.h>

#include <string>
#include <vector>

namespace fake_runtime {

// Exported functions, looked up by these names.
using ResetFn = void (*)(HRESULT environment_result);
using FailFn = void (*)(const char* call, HRESULT result, int times);
using LogFn = size_t (*)(char* out, size_t capacity);              // every call, one line each
using WaitForFn = int (*)(const char* text, unsigned timeout_ms);  // 1 once the log holds text
using ScriptFn = size_t (*)(char* out, size_t capacity);           // the document-start script
using ParentFn = HWND (*)();
// Plays an event on the view's thread: a message posted by the document at source (as a
// string when is_string, else as JSON), a request for a new window, a whole navigation to a
// new document, the steps of a navigation apart, a frame's navigation, a failed process.
using PostMessageFn = void (*)(const wchar_t* source, const wchar_t* text, int is_string);
using NewWindowFn = void (*)(const wchar_t* uri, int user_initiated);
using NewDocumentFn = void (*)(const wchar_t* uri);
using NavigationStartFn = UINT64 (*)(const wchar_t* uri);
using NavigationCommitFn = void (*)(UINT64 id, int error_page);
using NavigationEndFn = void (*)(UINT64 id);
using FrameNavigationFn = void (*)(const wchar_t* uri);
using ProcessFailedFn = void (*)(int kind);
using BarrierFn = int (*)();  // logs "barrier <n>" after what is queued before it

// The loaded fake, with its functions; fails the calling test when it is not loaded.
struct Control {
    ResetFn reset = nullptr;
    FailFn fail = nullptr;
    LogFn log = nullptr;
    WaitForFn wait_for = nullptr;
    ScriptFn script = nullptr;
    ParentFn parent = nullptr;
    PostMessageFn post_message = nullptr;
    NewWindowFn new_window = nullptr;
    NewDocumentFn new_document = nullptr;
    NavigationStartFn navigation_start = nullptr;
    NavigationCommitFn navigation_commit = nullptr;
    NavigationEndFn navigation_end = nullptr;
    FrameNavigationFn frame_navigation = nullptr;
    ProcessFailedFn process_failed = nullptr;
    BarrierFn barrier = nullptr;

    std::vector<std::string> lines() const;
    std::string script_text() const;
};

// Looks the functions up in a module (the loaded DLL).
Control control_of(HMODULE module);

}  // namespace fake_runtime
