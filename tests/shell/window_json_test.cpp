/*
 * Checks the JSON shapes for windows and monitors: sizes become whole non-negative pixels,
 * positions stay floating point, and a missing monitor or name becomes null.
 */
#include <gtest/gtest.h>

#include "json/writer.h"
#include "shell/window_json.h"

namespace tandrel::shell {
namespace {

TEST(WindowJson, SizesAreWholePixelsAndNeverNegative) {
    EXPECT_EQ(json::to_string(size_json(1650, 1110)), R"({"height":1110,"width":1650})");
    // -8 clamps to 0 and 99.75 truncates to 99, so fractions are dropped rather than rounded.
    EXPECT_EQ(json::to_string(size_json(-8, 99.75)), R"({"height":99,"width":0})");
    EXPECT_EQ(json::to_string(position_json(-8, 1.5)), R"({"x":-8.0,"y":1.5})");
}

TEST(WindowJson, MonitorCarriesBoundsWorkAreaAndScale) {
    MonitorInfo m;
    m.name = "DP-1";
    m.bounds = {1920, 0, 2560, 1440};
    m.work_area = {1920, 32, 2560, 1408};
    m.scale_factor = 1.5;
    EXPECT_EQ(
        json::to_string(monitor_json(m)),
        R"({"name":"DP-1","position":{"x":1920.0,"y":0.0},"scaleFactor":1.5,)"
        R"("size":{"height":1440,"width":2560},)"
        R"("workArea":{"position":{"x":1920.0,"y":32.0},"size":{"height":1408,"width":2560}}})");
    m.name.reset();
    // Without a name the "name" key is still present and holds null.
    EXPECT_TRUE(monitor_json(m).find("name")->is_null());
    EXPECT_TRUE(monitor_json(std::optional<MonitorInfo>()).is_null());
}

}  // namespace
}  // namespace tandrel::shell
