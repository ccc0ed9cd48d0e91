#pragma once

#include <windows.h>

#include <functional>

#include "common/result.h"
#include "context/window_settings.h"

namespace tandrel::shell::windows {

// Logical pixels to physical ones at a DPI (96 = 100 %), rounded to the nearest pixel.
LONG scale_to_dpi(double logical, UINT dpi);

// The outer size of a window whose client area is `logical` at `dpi`, for the main window's
// styles; what WM_GETMINMAXINFO reports as the minimum for the minimum inner size.
SIZE outer_size_for_client(const context::LogicalSize& logical, UINT dpi);

// What the window tells its owner; called on the main thread.
struct WindowEvents {
    std::function<void(RECT client)> resized;
    std::function<void()> moved;
    std::function<void()> focused;
    // The window is going away; what lives in it is closed while it still exists.
    std::function<void()> closing;
    std::function<void()> destroyed;  // the loop should end
};

// The one top-level window: title, client size scaled by its monitor's DPI, minimum size
// through WM_GETMINMAXINFO, the background colour painted until the page paints.
class MainWindow {
public:
    MainWindow(const context::WindowSettings& settings, WindowEvents events);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window, hidden, sized for the DPI of the monitor it lands on.
    Status create();
    // Shows it, and gives it the keyboard focus when its settings ask for it.
    void show();
    HWND hwnd() const { return hwnd_; }
    RECT client() const;
    UINT dpi() const;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void min_max(MINMAXINFO& info) const;

    const context::WindowSettings& settings_;
    WindowEvents events_;
    HWND hwnd_ = nullptr;
    HBRUSH background_ = nullptr;
};

}  // namespace tandrel::shell::windows
