/*
 * A refused call records nothing, so the minute counts from the last allowed recovery of that
 * kind.
 */
#include "shell/windows/recovery_limit.h"

namespace tandrel::shell::windows {

bool RecoveryLimit::allow(int kind, Clock::time_point now) {
    auto it = last_.find(kind);
    if (it != last_.end() && now - it->second < kPeriod) return false;
    last_[kind] = now;
    return true;
}

}  // namespace tandrel::shell::windows
