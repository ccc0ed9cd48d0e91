#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace tandrel::shell {

struct RecordedEvent {
    std::string name;
    json::Value payload;
};

// Stands for the page's listeners: keeps every emitted event, in order.
class EventRecorder : public EventSink {
public:
    Status emit(std::string_view event, const json::Value& payload) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(event), payload});
        return {};
    }

    std::vector<RecordedEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
};

}  // namespace tandrel::shell
