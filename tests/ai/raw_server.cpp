#include "ai/raw_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tandrel::test {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
// Windows sockets raise no SIGPIPE, so no flag is needed.
constexpr int kSendFlags = 0;
constexpr int kShutWrite = SD_SEND;
void close_socket(std::intptr_t fd) {
    ::closesocket(static_cast<Socket>(fd));
}
// Closing the listening socket is what wakes a blocked accept() here.
void stop_listening(std::intptr_t fd) {
    // The listener is closed here already, so the destructor closes it again only on POSIX.
    close_socket(fd);
}
void net_init() {
    // A function-local static is initialised once per process, so WSAStartup runs only on the
    // first call; its result is not checked.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#else
using Socket = int;
// MSG_NOSIGNAL stops a send to a peer that has already closed from raising SIGPIPE, which would
// end the test process; send fails instead and send_all stops.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
void close_socket(std::intptr_t fd) {
    ::close(static_cast<Socket>(fd));
}
// Shutting down the listening socket makes a blocked accept() return an error; the descriptor
// stays open until the destructor closes it after every join, so serve() never accepts on a closed
// descriptor.
void stop_listening(std::intptr_t fd) {
    ::shutdown(static_cast<Socket>(fd), SHUT_RDWR);
}
void net_init() {}
#endif

Socket sock(std::intptr_t fd) {
    return static_cast<Socket>(fd);
}

// Returns the listening descriptor and writes the chosen port into `port`; the backlog of 64 holds
// connections that arrive before accept() is reached.
std::intptr_t listen_loopback(int& port) {
    net_init();
    Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick any free port; getsockname below reads back which one it gave.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return static_cast<std::intptr_t>(fd);
}

bool iequals(std::string_view a, std::string_view b) {
    // The four-iterator std::equal also compares lengths, so "host" does not equal "host:".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

void send_all(std::intptr_t fd, std::string_view data) {
    while (!data.empty()) {
        // At most 1 MiB (1,048,576 bytes) per call so the count fits the int that send takes; a 3
        // MB reply takes at least three sends, each partial send continuing from where the last
        // stopped.
        const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
        const auto n = ::send(sock(fd), data.data(), chunk, kSendFlags);
        // An error or zero ends the reply silently; the connection thread then half-closes as
        // usual.
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

// Takes the text between the first and second spaces: for "GET /v1/x HTTP/1.1", a is 3 and b is 9,
// giving substr(4, 5), "/v1/x".
std::string RawRequest::target() const {
    auto line = request_line();
    auto a = line.find(' ');
    auto b = line.find(' ', a + 1);
    return line.substr(a + 1, b - a - 1);
}

// Only lines up to the first empty line are searched; the first line whose first five characters
// are "host:" in any case is cut out and put straight after the request line, and a head with no
// Host line comes back unchanged.
std::string RawRequest::head_host_first() const {
    const std::size_t first_end = head.find("\r\n") + 2;
    std::string rest = head.substr(first_end);
    for (std::size_t pos = 0; pos < rest.size();) {
        const std::size_t end = rest.find("\r\n", pos);
        if (end == std::string::npos || end == pos) break;
        if (iequals(rest.substr(pos, 5), "host:")) {
            const std::string line = rest.substr(pos, end + 2 - pos);
            rest.erase(pos, end + 2 - pos);
            return head.substr(0, first_end) + line + rest;
        }
        pos = end + 2;
    }
    return head;
}

std::vector<std::pair<std::string, std::string>> RawRequest::headers() const {
    std::vector<std::pair<std::string, std::string>> out;
    // Starts after the request line, splits each line at its first colon and skips leading spaces
    // of the value: "Content-Length:  12" gives ("Content-Length", "12"); repeated names are kept,
    // each as its own pair.
    size_t pos = head.find("\r\n") + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == pos || end == std::string::npos) break;
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        size_t v = line.find_first_not_of(' ', colon + 1);
        out.emplace_back(line.substr(0, colon), v == std::string::npos ? "" : line.substr(v));
        pos = end + 2;
    }
    return out;
}

// Reparses the head on every call; an empty value and a missing header both give "".
std::string RawRequest::header(std::string_view name) const {
    for (auto& [k, v] : headers()) {
        if (iequals(k, name)) return v;
    }
    return "";
}

RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
    // The socket listens before the thread starts, so port_ and url() are valid as soon as the
    // constructor returns and early connections wait in the backlog.
    listen_fd_ = listen_loopback(port_);
    thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
    stopping_ = true;
    stop_listening(listen_fd_);
    // Joining the accepting thread first means connection_threads_ no longer grows; each
    // connection thread then finishes only once its client closes, because handle() drains until
    // then.
    thread_.join();
    for (auto& t : connection_threads_)
        t.join();
#ifndef _WIN32
    close_socket(listen_fd_);
#endif
}

std::string RawServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RawRequest> RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawServer::reply(int status, std::string_view body, std::string_view content_type) {
    // The reason phrase is always "X"; reply(200, "{}") gives "HTTP/1.1 200 X\r\nContent-Type:
    // application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}".
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: " + std::string(content_type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           std::string(body);
}

void RawServer::serve() {
    while (!stopping_) {
        // A failed accept ends the loop; that is how stop_listening ends it.
        Socket fd = ::accept(sock(listen_fd_), nullptr, nullptr);
#ifdef _WIN32
        if (fd == INVALID_SOCKET) break;
#else
        if (fd < 0) break;
#endif
        // Counted at accept, so a connection that never sends a full request still counts.
        ++connections_;
        const auto conn = static_cast<std::intptr_t>(fd);
        // conn is captured by value and closed once handle() returns, including its early return
        // when the peer closes mid-request.
        connection_threads_.emplace_back([this, conn] {
            handle(conn);
            close_socket(conn);
        });
    }
}

// Reads until "\r\n\r\n" appears, then needs the head length plus Content-Length: a 120-byte head
// with Content-Length 30 gives need 150; no Content-Length header gives 0 through strtoul("").
void RawServer::handle(std::intptr_t fd) {
    std::string data;
    char buf[65536];
    size_t head_end = std::string::npos;
    size_t need = 0;
    while (true) {
        if (head_end == std::string::npos) {
            head_end = data.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                // The probe exists only to reuse header() on the head seen so far; its empty body
                // is never read.
                RawRequest probe{data.substr(0, head_end + 4), ""};
                need = head_end + 4 +
                       std::strtoul(probe.header("content-length").c_str(), nullptr, 10);
            }
        }
        if (head_end != std::string::npos && data.size() >= need) break;
        const auto n = ::recv(sock(fd), buf, sizeof buf, 0);
        // A peer that closes before the request is complete leaves nothing recorded and gets no
        // reply.
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }
    RawRequest req{data.substr(0, head_end + 4), data.substr(head_end + 4)};
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so requests() shows it while a handler is still
        // holding its reply.
        requests_.push_back(req);
    }
    send_all(fd, handler_(req));
    ::shutdown(sock(fd), kShutWrite);
    // After the half-close tells the client the reply is complete, reading until it closes leaves
    // no unread input at close, so the close does not turn into a reset that could cut off the
    // reply.
    while (::recv(sock(fd), buf, sizeof buf, 0) > 0) {
    }
}

// Binds a free loopback port and closes the listener at once, returning a port number with nothing
// listening on it at return.
int closed_port() {
    int port = 0;
    close_socket(listen_loopback(port));
    return port;
}

}  // namespace tandrel::test
