/*
 * Keeps page listeners in a map ordered by id and builds the messages their callbacks receive.
 */
#include "shell/event_registry.h"

#include "json/writer.h"

namespace tandrel::shell {

std::uint64_t EventRegistry::listen(std::string event, std::uint64_t handler) {
    // Ids start at 1 and only grow, even across clear, so map order is age order.
    std::uint64_t id = next_id_++;
    listeners_.emplace(id, Listener{std::move(event), handler});
    return id;
}

bool EventRegistry::unlisten(std::string_view event, std::uint64_t event_id) {
    auto it = listeners_.find(event_id);
    // The event name must match too, so an id from another event is refused.
    if (it == listeners_.end() || it->second.event != event) return false;
    listeners_.erase(it);
    return true;
}

std::vector<EventRegistry::Listening> EventRegistry::listeners(std::string_view event) const {
    std::vector<Listening> out;
    for (const auto& [id, l] : listeners_) {
        if (l.event == event) out.push_back({id, l.handler});
    }
    return out;
}

std::string event_message(std::string_view event, std::uint64_t event_id,
                          const std::string& payload_json) {
    // The name is escaped by the JSON writer, but the payload is pasted in verbatim and must
    // already be valid JSON.
    return "{\"event\":" + json::to_string(json::Value(std::string(event))) +
           ",\"id\":" + std::to_string(event_id) + ",\"payload\":" + payload_json + "}";
}

}  // namespace tandrel::shell
