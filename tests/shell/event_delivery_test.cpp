#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/event_registry.h"
#include "shell/posted_event_sink.h"

namespace tandrel::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(EventMessage, CarriesNameIdAndPayloadAsThePageReadsThem) {
    EXPECT_EQ(event_message("tandrel://config-updated", 3, "{\"paused\":true}"),
              "{\"event\":\"tandrel://config-updated\",\"id\":3,\"payload\":{\"paused\":true}}");
    // The host's own events are not checked like the page's, so the name is escaped.
    EXPECT_EQ(event_message("a\"b", 18446744073709551615u, "null"),
              "{\"event\":\"a\\\"b\",\"id\":18446744073709551615,\"payload\":null}");
}

// Stands in for the main loop: what is posted runs when the test says so.
std::vector<std::function<void()>>& queue() {
    static std::vector<std::function<void()>> q;
    return q;
}
void post_to_queue(std::function<void()> fn) {
    queue().push_back(std::move(fn));
}

struct Page {
    std::vector<std::string> heard;
    void deliver(std::string_view event, const std::string& payload) {
        heard.push_back(std::string(event) + " " + payload);
    }
};

TEST(PostedEventSink, DeliversOnTheMainLoopAndRefusesWithoutAPage) {
    queue().clear();
    PostedEventSink<Page, post_to_queue> sink;
    auto none = sink.emit("tandrel://config-updated", "{}");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "no page to send tandrel://config-updated to");
    EXPECT_THAT(queue(), IsEmpty());

    Page page;
    sink.attach(&page);
    ASSERT_TRUE(sink.emit("e", "1"));
    ASSERT_TRUE(sink.emit("f", "[2]"));
    EXPECT_THAT(page.heard, IsEmpty());  // nothing runs on the emitting thread
    for (auto& fn : queue())
        fn();
    EXPECT_THAT(page.heard, ElementsAre("e 1", "f [2]"));
    queue().clear();
}

}  // namespace
}  // namespace tandrel::shell
