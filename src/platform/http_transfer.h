#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tandrel::platform {

struct HttpField {
    std::string name;
    std::string value;
};

// One request on a connection of its own. Everything about it has been decided and checked:
// the backend only moves it, follows no redirect and adds nothing but the host, the body
// length and what its protocol needs.
struct HttpHop {
    std::string host;  // as in the URL; an IPv6 address keeps its brackets
    int port = 0;
    bool tls = false;
    std::string target;  // path and query
    std::string url;     // the whole URL, for backends that take one
    bool post = true;    // false: GET without a body
    std::vector<HttpField> headers;
    std::string_view body;
    std::string ca_file;  // "" trusts the system's roots
};

struct HopReply {
    long status = 0;
    std::string body;      // raw bytes
    std::string location;  // the final head's Location value, unresolved; "" for none
};

// No complete reply head arrived (name resolution, connection, proxy, TLS, a head cut off), or
// the head did but its body could not be read to its end.
enum class HopFailure { NoReply, BodyCut };

// Sends the request and reads the whole reply, with no time-out. Proxies are the user's.
std::variant<HopReply, HopFailure> http_transfer(const HttpHop& hop);

}  // namespace tandrel::platform
