/*
 * Creates and runs the single top-level window. create registers a class with the optional
 * background brush, creates the window hidden with this object attached, then resizes it so the
 * client area has its logical size at the monitor's DPI. The static proc finds the object through
 * GWLP_USERDATA, and handle turns size, move, focus, DPI and destroy messages into WindowEvents
 * calls or resizes. WM_DESTROY unlinks the object, so the destructor only destroys a window that
 * still exists.
 */
#include "shell/windows/main_window.h"

#include <cmath>

#include "platform/windows/wide.h"

namespace tandrel::shell::windows {

namespace {

constexpr wchar_t kClass[] = L"TandrelMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
constexpr int kAppIcon = 32512;

UINT dpi_of(HWND hwnd) {
    UINT dpi = hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem();
    // GetDpiForWindow gives 0 for a handle that is not valid; 96 is used then.
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// Without decorations the window is a bare popup. A window that is not resizable loses its
// maximize box too.
DWORD style_for(const context::WindowSettings& s) {
    DWORD style = s.decorations ? kStyle : WS_POPUP;
    if (!s.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!s.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!s.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    return style;
}

}  // namespace

LONG scale_to_dpi(double logical, UINT dpi) {
    // At 144 DPI a logical 800 becomes 1200; halves round away from zero, so 100.5 at 96 gives
    // 101.
    return static_cast<LONG>(std::lround(logical * dpi / USER_DEFAULT_SCREEN_DPI));
}

SIZE outer_size_for_client(const context::LogicalSize& logical, UINT dpi) {
    RECT r{0, 0, scale_to_dpi(logical.width, dpi), scale_to_dpi(logical.height, dpi)};
    // The rectangle grows by the frame and caption for the style at this DPI, with no menu bar.
    AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExStyle, dpi);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

MainWindow::MainWindow(const context::WindowSettings& settings, WindowEvents events)
    : settings_(settings), events_(std::move(events)) {}

MainWindow::~MainWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    // The class holds the brush; a later window registers it afresh with its own.
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
    // The brush is deleted only after the class that points to it is gone.
    if (background_) DeleteObject(background_);
}

Status MainWindow::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (settings_.background_color) {
        const auto& c = *settings_.background_color;
        background_ = CreateSolidBrush(RGB(c.red, c.green, c.blue));
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kAppIcon));
    wc.hbrBackground = background_ ? background_ : GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kClass;
    // A class that is already registered is kept as it is, with the brush and icon of the earlier
    // registration.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return err("cannot register the window class: " + platform::system_message(GetLastError()));
    }
    DWORD ex = kExStyle | (settings_.always_on_top ? WS_EX_TOPMOST : 0);
    std::wstring title = platform::to_wide(settings_.title);
    // this goes in as the creation parameter, which proc stores at WM_NCCREATE so that messages
    // sent during creation already reach handle.
    hwnd_ = CreateWindowExW(ex, kClass, title.c_str(), style_for(settings_), CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                            this);
    if (!hwnd_)
        return err("cannot create window " + settings_.label + ": " +
                   platform::system_message(GetLastError()));
    // The system chose the monitor; size the client area for its DPI.
    SIZE outer = outer_size_for_client(settings_.inner_size, dpi());
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return {};
}

void MainWindow::show() {
    if (!settings_.visible) return;
    ShowWindow(hwnd_, settings_.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    if (settings_.focus) {
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
    }
}

RECT MainWindow::client() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r;
}

UINT MainWindow::dpi() const {
    return dpi_of(hwnd_);
}

// Only the configured limits are set; the rest keep the system's values. The limits use the
// window's DPI at each query.
void MainWindow::min_max(MINMAXINFO& info) const {
    UINT dpi = this->dpi();
    if (settings_.min_inner_size) {
        SIZE min = outer_size_for_client(*settings_.min_inner_size, dpi);
        info.ptMinTrackSize = POINT{min.cx, min.cy};
    }
    if (settings_.max_inner_size) {
        SIZE max = outer_size_for_client(*settings_.max_inner_size, dpi);
        info.ptMaxTrackSize = POINT{max.cx, max.cy};
    }
}

LRESULT CALLBACK MainWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // hwnd_ is set here because handle uses it before CreateWindowExW has returned.
        static_cast<MainWindow*>(create->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE, or after WM_DESTROY, find no object and go to
    // DefWindowProcW.
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT MainWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETMINMAXINFO:
            min_max(*reinterpret_cast<MINMAXINFO*>(lp));
            return 0;
        case WM_SIZE:
            if (events_.resized) events_.resized(client());
            return 0;
        case WM_MOVE:
            if (events_.moved) events_.moved();
            return 0;
        case WM_SETFOCUS:
            if (events_.focused) events_.focused();
            return 0;
        case WM_DPICHANGED: {
            // lp holds the rectangle the system suggests for the new DPI, and the window takes it
            // as its new size and place.
            const RECT* r = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY: {
            // Sent before the window and its children are destroyed, on every road there.
            if (events_.closing) events_.closing();
            HWND gone = hwnd_;
            // Clearing the link sends later messages, such as WM_NCDESTROY, to DefWindowProcW, and
            // the null hwnd_ keeps the destructor from destroying the window again.
            SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            if (events_.destroyed) events_.destroyed();
            return 0;
        }
        default:
            return DefWindowProcW(hwnd_, msg, wp, lp);
    }
}

}  // namespace tandrel::shell::windows
