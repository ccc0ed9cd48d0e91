#include "ai/http_client.h"

#include <gtest/gtest.h>

#include "ai/http_status.h"
#include "ai/http_url.h"
#include "ai/raw_server.h"
#include "common/utf8.h"

namespace tandrel::ai {
namespace {

using test::RawRequest;
using test::RawServer;

HttpResponse expect_response(const HttpOutcome& out) {
    if (auto* e = std::get_if<HttpError>(&out)) {
        ADD_FAILURE() << "request failed: " << e->text;
        return {};
    }
    return std::get<HttpResponse>(out);
}

HttpError expect_error(const HttpOutcome& out) {
    if (auto* r = std::get_if<HttpResponse>(&out)) {
        ADD_FAILURE() << "request succeeded with status " << r->status;
        return {};
    }
    return std::get<HttpError>(out);
}

RawServer ok_server(std::string body = "{}") {
    return RawServer([body](const RawRequest&) { return RawServer::reply(200, body); });
}

TEST(HttpClient, SendsHeadersInOrderThenContentTypeAndAcceptOnce) {
    RawServer server([](const RawRequest&) { return RawServer::reply(200, "{}"); });
    HttpRequest req{
        server.url("/v1/x"), {{"x-api-key", "k1"}, {"anthropic-version", "v"}}, "{\"a\":1}"};
    auto res = expect_response(http_post(req));
    EXPECT_EQ(res.status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    const RawRequest got = server.requests()[0];
    EXPECT_EQ(got.head_host_first(),
              "POST /v1/x HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "x-api-key: k1\r\n"
                  "anthropic-version: v\r\n"
                  "content-type: application/json\r\n"
                  "accept: */*\r\n"
                  "Content-Length: 7\r\n"
                  "\r\n");
    EXPECT_EQ(got.body, "{\"a\":1}");
}

TEST(HttpClient, CallerContentTypeIsNotRepeated) {
    RawServer server = ok_server();
    HttpRequest req{server.url("/"), {{"Content-Type", "application/json"}}, "{}"};
    expect_response(http_post(req));
    int count = 0;
    for (auto& [k, v] : server.requests().at(0).headers()) {
        if (k == "Content-Type" || k == "content-type") ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST(HttpClient, LargeBodyGoesOutWithoutExpectContinue) {
    RawServer server = ok_server();
    HttpRequest req{server.url("/"), {}, std::string(2 << 20, 'a')};
    expect_response(http_post(req));
    auto got = server.requests().at(0);
    EXPECT_EQ(got.header("expect"), "");
    EXPECT_EQ(got.body.size(), std::size_t{2 << 20});
}

TEST(HttpClient, HeaderValueBytes) {
    struct Case {
        std::string value;
        bool allowed;
        std::string sent;  // the value as it arrives
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"tab\there", true, "tab\there"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
#ifndef _WIN32
        // WinHTTP under Wine sends header text as UTF-8: other bytes cannot pass there.
        {"\x80\xFF", true, "\x80\xFF"},
#endif
        {"   ", true, ""},
        {"key\n", false, ""},
        {std::string("a\0b", 3), false, ""},
        {"a\rb", false, ""},
        {"\x08", false, ""},
        {"\x1F", false, ""},
        {"\x7F", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(header_value_allowed(c.value), c.allowed);
        RawServer server = ok_server();
        auto out = http_post({server.url("/"), {{"x-api-key", c.value}}, "{}"});
        if (c.allowed) {
            expect_response(out);
            ASSERT_EQ(server.requests().size(), 1u);
            const auto got = server.requests()[0];
            EXPECT_NE(got.head.find("\r\nx-api-key:"), std::string::npos) << got.head;
            EXPECT_EQ(got.header("x-api-key"), c.sent) << got.head;
        } else {
            EXPECT_EQ(expect_error(out).text, "builder error");
            EXPECT_EQ(server.connections(), 0);
        }
    }
}

TEST(HttpClient, UnusableUrls) {
    struct Case {
        std::string url;
        std::string text;
    };
    const Case cases[] = {
        {"/api/chat", "builder error"},
        {"", "builder error"},
        {"ftp://example.invalid/api/chat",
         "builder error for url (ftp://example.invalid/api/chat)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto e = expect_error(http_post({c.url, {}, "{}"}));
        EXPECT_EQ(e.stage, HttpError::Stage::Request);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(HttpClient, ConnectionRefusedNamesTheUrl) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/api/chat";
    auto e = expect_error(http_post({url, {}, "{}"}));
    EXPECT_EQ(e.stage, HttpError::Stage::Request);
    EXPECT_EQ(e.text, "error sending request for url (" + url + ")");
}

TEST(HttpClient, ConnectionClosedBeforeTheHeadEndedIsASendError) {
    const std::vector<std::string> cut{
        "",
#ifndef _WIN32  // WinHTTP under Wine takes a cut head as whole and tells nobody
        "HTTP/1.1 401 Unauthorized\r\nContent-Type: app",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n",
        "HTTP/1.1 20",
        "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n",
#endif
    };
    for (const auto& sent : cut) {
        RawServer server([sent](const RawRequest&) { return sent; });
        auto e = expect_error(http_post({server.url("/x"), {}, "{}"}));
        EXPECT_EQ(e.stage, HttpError::Stage::Request) << sent;
        EXPECT_EQ(e.text, "error sending request for url (" + server.url("/x") + ")") << sent;
    }
}

TEST(Url, NormalForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"HTTP://Example.COM:80/a/./b/../c?x#frag", "http://example.com/a/c?x"},
        {"https://h:443", "https://h/"},
        {"https://h:0443/", "https://h/"},
        {"http://h:8080", "http://h:8080/"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        {"http://u:p@h/x", "http://h/x"},
        {"ftp://h/x", "ftp://h/x"},
        {"http://h:65536/", ""},
        {"http://h:x/", ""},
        {"http://h/a b", ""},
        {"http://h/a\nb", ""},
        {"/relative", ""},
        {"", ""},
    };
    for (const auto& [text, normal] : cases) {
        auto u = parse_url(text);
        EXPECT_EQ(u ? u->text() : "", normal) << text;
    }
}

TEST(Url, ReferencesResolveAgainstTheBase) {
    // The normal examples of RFC 3986, section 5.4.1.
    const auto base = parse_url("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<std::string, std::string> cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"https://other:8443/x", "https://other:8443/x"},
        {"/a b", ""},
    };
    for (const auto& [ref, target] : cases) {
        auto u = resolve_url(*base, ref);
        EXPECT_EQ(u ? u->text() : "", target) << ref;
    }
}

TEST(Url, BasicCredentialsArePercentDecoded) {
    EXPECT_EQ(basic_authorization("user:s3cret"), "Basic dXNlcjpzM2NyZXQ=");
    EXPECT_EQ(basic_authorization("a%40b:p%3Aq"), "Basic YUBiOnA6cQ==");  // a@b, p:q
    EXPECT_EQ(basic_authorization("only"), "Basic b25seTo=");
}

// A password may hold an unencoded "/", "?" or "#", so only the last "@" of the text tells where
// the host begins: an "@" further on in a path or query cuts the shown text there as well.
TEST(HttpClient, UrlsAreShownWithoutUserInformation) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://user:pa/ss@127.0.0.1:18531/", "http://127.0.0.1:18531/"},
        {"http://user:pa?ss@127.0.0.1:18531/", "http://127.0.0.1:18531/"},
        {"http://user:pa#ss@127.0.0.1:18531/", "http://127.0.0.1:18531/"},
        {"http://user:a/b?c#d@h:1/api/chat", "http://h:1/api/chat"},
        {"http://u:p@h:1/x", "http://h:1/x"},
        {"http://u:p@h:1/x@y", "http://y"},
        {"https://u@h?q=a@b", "https://b"},
        {"http://a@b@h/", "http://h/"},
        {"u:p@h:1", "h:1"},
        {"u:p/q@h:1/", "h:1/"},
        {"http://h:1/a", "http://h:1/a"},
        {"http://@h/", "http://h/"},
        {"///", "///"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(shown_url(url), shown) << url;
}

TEST(HttpClient, RedirectsFollowedUpToTen) {
    // /r/N redirects to /r/N-1; /r/0 answers.
    RawServer server([](const RawRequest& r) {
        int n = std::stoi(r.target().substr(3));
        if (n == 0) return RawServer::reply(200, "done");
        return "HTTP/1.1 307 Temporary Redirect\r\nLocation: /r/" + std::to_string(n - 1) +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
    auto res = expect_response(http_post({server.url("/r/10"), {}, "{\"k\":1}"}));
    EXPECT_EQ(res.body, "done");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 11u);
    // 307 keeps the method and the body.
    EXPECT_EQ(reqs.back().request_line(), "POST /r/0 HTTP/1.1");
    EXPECT_EQ(reqs.back().body, "{\"k\":1}");

    auto e = expect_error(http_post({server.url("/r/11"), {}, "{}"}));
    EXPECT_EQ(e.stage, HttpError::Stage::Request);
    EXPECT_EQ(e.text, "error following redirect for url (" + server.url("/r/1") + ")");
}

std::string redirect_to(int status, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(status) + " R\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

TEST(HttpClient, CredentialsNeverFollowARedirectToAnotherOrigin) {
    RawServer other = ok_server();
    RawServer origin([&](const RawRequest& r) {
        return r.target() == "/same"   ? redirect_to(307, "/moved")
               : r.target() == "/away" ? redirect_to(307, other.url("/elsewhere"))
                                       : RawServer::reply(200, "{}");
    });
    const std::vector<HttpHeader> secrets{{"x-api-key", "sk-1"}, {"authorization", "Bearer sk-2"}};

    expect_response(http_post({origin.url("/same"), secrets, "{}"}));
    auto moved = origin.requests().back();
    EXPECT_EQ(moved.target(), "/moved");
    EXPECT_EQ(moved.header("x-api-key"), "sk-1");
    EXPECT_EQ(moved.header("authorization"), "Bearer sk-2");

    expect_response(http_post({origin.url("/away"), secrets, "{\"q\":1}"}));
    auto away = other.requests().at(0);
    EXPECT_EQ(away.request_line(), "POST /elsewhere HTTP/1.1");
    EXPECT_EQ(away.body, "{\"q\":1}");
    EXPECT_EQ(away.head.find("sk-"), std::string::npos) << away.head;
}

TEST(HttpClient, SeeOtherAndFoundTurnAPostIntoAGet) {
    for (int status : {301, 302, 303}) {
        RawServer server([status](const RawRequest& r) {
            return r.target() == "/start" ? redirect_to(status, "/next")
                                          : RawServer::reply(200, "{}");
        });
        expect_response(http_post({server.url("/start"), {}, "{\"q\":1}"}));
        auto next = server.requests().at(1);
        EXPECT_EQ(next.request_line(), "GET /next HTTP/1.1") << status;
        EXPECT_EQ(next.body, "");
        EXPECT_EQ(next.header("content-type"), "");
    }
}

TEST(HttpClient, RedirectLoopFails) {
    RawServer server([](const RawRequest&) {
        return std::string(
            "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: "
            "close\r\n\r\n");
    });
    auto e = expect_error(http_post({server.url("/loop"), {}, "{}"}));
    EXPECT_EQ(e.text, "error following redirect for url (" + server.url("/loop") + ")");
    EXPECT_EQ(server.requests().size(), 11u);
}

TEST(HttpClient, StatusAndBodyOfAFailedStatusComeBackWhole) {
    RawServer server([](const RawRequest&) { return RawServer::reply(529, "{\"e\":\n\"busy\"}"); });
    auto res = expect_response(http_post({server.url("/"), {}, "{}"}));
    EXPECT_EQ(res.status, 529);
    EXPECT_EQ(res.body, "{\"e\":\n\"busy\"}");
}

TEST(HttpClient, BodyCutShortIsABodyError) {
    RawServer server([](const RawRequest&) {
        return std::string(
            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort");
    });
    auto e = expect_error(http_post({server.url("/"), {}, "{}"}));
    EXPECT_EQ(e.stage, HttpError::Stage::Body);
    EXPECT_EQ(e.text, "request or response body error");
}

TEST(HttpClient, BodyIsDecodedLossily) {
    RawServer server = ok_server("ok \xFF end");
    auto res = expect_response(http_post({server.url("/"), {}, "{}"}));
    EXPECT_EQ(res.body, "ok \xEF\xBF\xBD end");
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string R = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},  // é and U+1F600 stay
        {"a\x80z", "a" + R + "z"},                                 // lone continuation
        {"\xF0\x9F\x98", R},                                       // cut-off sequence: one
        {"\xF0\x9F\x98z", R + "z"},
        {"\xC0\xAF", R + R},                  // overlong: each byte
        {"\xED\xA0\x80", R + R + R},          // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xE2\x82", R},
        {"\xE2\x82\xAC\xE2", "\xE2\x82\xAC" + R},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    }
}

TEST(StatusText, PhraseOrUnknown) {
    const std::pair<long, std::string> cases[] = {
        {200, "200 OK"},
        {203, "203 Non Authoritative Information"},
        {401, "401 Unauthorized"},
        {418, "418 I'm a teapot"},
        {429, "429 Too Many Requests"},
        {511, "511 Network Authentication Required"},
        {306, "306 <unknown status code>"},
        {529, "529 <unknown status code>"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(status_text(code), text);
}

}  // namespace
}  // namespace tandrel::ai
