#pragma once

#include <string>

namespace tandrel::shell::gtk {

// True when the machine offers no GPU to render with: no render node under dri_dir, or Mesa
// told to render in software. WebKit's accelerated compositing then runs on a software
// renderer, costing memory and time for nothing.
bool software_rendering_only(const std::string& dri_dir = "/dev/dri");

// Without a GPU the window's own process has no use for GL: GTK probes GLX when it opens the
// display and WebKit probes EGL when it makes the view, and each probe maps Mesa's software
// renderer (some 50 MB resident) for good. The web process keeps its GL (WebGL, canvas).
// Both probes read their variable once, so the host sets it only around them: the web
// process and everything started later see the environment as it was (WebKit's network
// process, started with the view and never drawing, sees the EGL one). A variable the user
// set stays as the user set it.
class HiddenGl {
public:
    // Before the display is opened, while no thread that reads the environment runs yet.
    explicit HiddenGl(bool hide);
    ~HiddenGl();
    HiddenGl(const HiddenGl&) = delete;
    HiddenGl& operator=(const HiddenGl&) = delete;

    // After the display is opened.
    void restore_gdk();
    // After the view is made, before it loads anything (which starts the web process).
    void restore_egl();

private:
    bool gdk_ = false;  // ours to restore
    bool egl_ = false;
};

}  // namespace tandrel::shell::gtk
