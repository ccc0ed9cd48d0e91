#pragma once

#include <chrono>
#include <map>

namespace tandrel::shell::windows {

// How often the view is made again after its processes fail: once per kind of failure a
// minute at most, so a runtime that keeps failing does not keep the host busy.
class RecoveryLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::minutes(1);

    // True when a failure of this kind at now may be recovered from (and counts it).
    bool allow(int kind, Clock::time_point now);

private:
    std::map<int, Clock::time_point> last_;
};

}  // namespace tandrel::shell::windows
