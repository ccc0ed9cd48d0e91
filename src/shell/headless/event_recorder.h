#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json/parse.h"
#include "shell/app.h"

namespace tandrel::shell {

struct RecordedEvent {
    std::string name;
    json::Value payload;       // as the page's listeners read it
    std::string payload_json;  // as it was sent
};

// Stands for the page's listeners: keeps every emitted event, in order.
class EventRecorder : public EventSink {
public:
    Status emit(std::string_view event, std::string payload_json) override {
        auto payload = json::parse(payload_json);
        if (!payload) return err("event payload is no JSON: " + payload.error());
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(event), std::move(*payload), std::move(payload_json)});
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
