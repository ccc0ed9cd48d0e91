/*
 * Builds the JSON records in which the page reads positions, sizes and monitors. Each record is a
 * json::Object filled in a fixed order and wrapped in a json::Value, and monitor_json builds its
 * nested records with position_json and size_json.
 */
#include "shell/window_json.h"

#include <cstdint>

namespace tandrel::shell {

json::Value position_json(double x, double y) {
    json::Object o;
    o.emplace("x", json::Value::f64(x));
    o.emplace("y", json::Value::f64(y));
    return json::Value(std::move(o));
}

json::Value size_json(double width, double height) {
    json::Object o;
    // The clamp comes before the cast, so a negative width such as -3.5 becomes 0, not a wrapped
    // unsigned value; a fraction is cut off, so 99.7 becomes 99.
    o.emplace("width", json::Value::u64(static_cast<std::uint64_t>(width < 0 ? 0 : width)));
    o.emplace("height", json::Value::u64(static_cast<std::uint64_t>(height < 0 ? 0 : height)));
    return json::Value(std::move(o));
}

json::Value monitor_json(const MonitorInfo& m) {
    json::Object area;
    area.emplace("position", position_json(m.work_area.x, m.work_area.y));
    area.emplace("size", size_json(m.work_area.width, m.work_area.height));
    json::Object o;
    // A monitor without a name still has the key, with a JSON null as its value.
    o.emplace("name", m.name ? json::Value(*m.name) : json::Value());
    o.emplace("position", position_json(m.bounds.x, m.bounds.y));
    o.emplace("size", size_json(m.bounds.width, m.bounds.height));
    o.emplace("workArea", json::Value(std::move(area)));
    o.emplace("scaleFactor", json::Value::f64(m.scale_factor));
    return json::Value(std::move(o));
}

json::Value monitor_json(const std::optional<MonitorInfo>& monitor) {
    // No monitor gives a bare null rather than an object with empty fields.
    return monitor ? monitor_json(*monitor) : json::Value();
}

}  // namespace tandrel::shell
