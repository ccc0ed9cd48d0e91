#pragma once

#include <optional>
#include <string>

#include "json/value.h"

namespace tandrel::shell {

// The shapes in which the page reads window, webview and monitor geometry; every figure is in
// physical pixels.

// {"x": x, "y": y}
json::Value position_json(double x, double y);
// {"width": w, "height": h}, whole pixels; a negative figure reads as 0.
json::Value size_json(double width, double height);

struct PixelRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct MonitorInfo {
    std::optional<std::string> name;  // null where the system has none
    PixelRect bounds;
    PixelRect work_area;  // without task bars and docks
    double scale_factor = 1;
};

// {"name", "position", "size", "workArea": {"position", "size"}, "scaleFactor"}
json::Value monitor_json(const MonitorInfo& monitor);
// The same, or null when there is no such monitor.
json::Value monitor_json(const std::optional<MonitorInfo>& monitor);

}  // namespace tandrel::shell
