#pragma once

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
              std::lock_guard lock(r->mutex);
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
    };
    std::shared_ptr<Reply> reply_;
    RawServer server_;
};

}  // namespace tandrel::test
