#pragma once

#include <string>

namespace tandrel::shell::gtk {

// True when the machine offers no GPU to render with: no render node under dri_dir, or Mesa
// told to render in software. WebKit's accelerated compositing then runs on a software
// renderer, costing memory and time for nothing.
bool software_rendering_only(const std::string& dri_dir = "/dev/dri");

}  // namespace tandrel::shell::gtk
