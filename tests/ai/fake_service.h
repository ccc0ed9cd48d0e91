#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ai/raw_server.h"

namespace tandrel::test {

// A local stand-in for an AI service: records every request and answers each with the
// status and body set last (200 and "{}" to start with).
class FakeService {
public:
    FakeService()
        : reply_(std::make_shared<Reply>()), server_([r = reply_](const RawRequest&) {
              std::unique_lock lock(r->mutex);
              ++r->arrived;
              r->arrival.notify_all();
              // A bound, so calls made one after another fail instead of hanging the test.
              if (!r->arrival.wait_for(lock, std::chrono::seconds(20),
                                       [&] { return r->arrived >= r->hold_for; })) {
                  return RawServer::reply(
                      503, "held: " + std::to_string(r->arrived) + " request(s) in flight");
              }
              return r->raw.empty() ? RawServer::reply(r->status, r->body) : r->raw;
          }) {}

    void answer(int status, std::string body) {
        std::lock_guard lock(reply_->mutex);
        reply_->status = status;
        reply_->body = std::move(body);
        reply_->raw.clear();
    }
    // Sends exactly these bytes (a broken reply).
    void answer_raw(std::string bytes) {
        std::lock_guard lock(reply_->mutex);
        reply_->raw = std::move(bytes);
    }

    // Holds every reply until `count` requests have arrived since: they are all in flight.
    void hold_replies_until(int count) {
        std::lock_guard lock(reply_->mutex);
        reply_->arrived = 0;
        reply_->hold_for = count;
    }

    std::string url(std::string_view path = "") const { return server_.url(path); }
    int port() const { return server_.port(); }
    int connections() const { return server_.connections(); }
    std::vector<RawRequest> requests() const { return server_.requests(); }
    RawRequest last() const {
        auto all = server_.requests();
        return all.empty() ? RawRequest{} : all.back();
    }

private:
    struct Reply {
        std::mutex mutex;
        int status = 200;
        std::string body = "{}";
        std::string raw;
        std::condition_variable arrival;
        int arrived = 0;
        int hold_for = 0;
    };
    std::shared_ptr<Reply> reply_;
    RawServer server_;
};

}  // namespace tandrel::test
