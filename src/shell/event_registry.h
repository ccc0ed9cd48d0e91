#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::shell {

// The page's event listeners: which page callback hears which event. Lives on the main
// thread and is emptied whenever the window loads another document.
class EventRegistry {
public:
    // A new listener; the returned id is what unlisten takes.
    std::uint64_t listen(std::string event, std::uint64_t handler);
    // False when no listener of that event has the id.
    bool unlisten(std::string_view event, std::uint64_t event_id);
    struct Listening {
        std::uint64_t event_id;
        std::uint64_t handler;  // the page callback
    };
    // The listeners of event, oldest first.
    std::vector<Listening> listeners(std::string_view event) const;
    void clear() { listeners_.clear(); }

private:
    struct Listener {
        std::string event;
        std::uint64_t handler;
    };
    std::map<std::uint64_t, Listener> listeners_;  // by event id
    std::uint64_t next_id_ = 1;
};

// What a listener's callback receives: {"event":<name>,"id":<event id>,"payload":<payload>},
// the payload already compact JSON text.
std::string event_message(std::string_view event, std::uint64_t event_id,
                          const std::string& payload_json);

}  // namespace tandrel::shell
