#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tandrel::test {

// One request exactly as it arrived on the wire.
struct RawRequest {
    std::string head;  // request line and header lines, through the blank line
    std::string body;

    std::string request_line() const { return head.substr(0, head.find("\r\n")); }
    // The head with its Host line moved up to the request line: where the host goes among the
    // other headers is the HTTP stack's choice, not ours.
    std::string head_host_first() const;
    std::string target() const;                                        // path of the request line
    std::vector<std::pair<std::string, std::string>> headers() const;  // in wire order
    std::string header(std::string_view name) const;  // first match, any case; "" if none
};

// A loopback HTTP/1.1 server that records each request and answers with the raw bytes its
// handler returns, then closes the connection. Each connection is served on a thread of its
// own, so a handler may hold its reply while others arrive.
class RawServer {
public:
    using Handler = std::function<std::string(const RawRequest&)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path = "") const;
    std::vector<RawRequest> requests() const;
    int connections() const { return connections_.load(); }

    // A whole response with Content-Length and Connection: close.
    static std::string reply(int status, std::string_view body,
                             std::string_view content_type = "application/json");

private:
    void serve();
    void handle(std::intptr_t fd);

    Handler handler_;
    std::intptr_t listen_fd_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
    std::thread thread_;
    std::vector<std::thread> connection_threads_;  // touched by the accepting thread only
};

// A loopback port on which nothing listens.
int closed_port();

}  // namespace tandrel::test
