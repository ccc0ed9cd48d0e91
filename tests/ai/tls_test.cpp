// The client trusts only what it is told to: a local HTTPS server with a certificate from a
// CA made for this run.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ai/anthropic.h"

namespace tandrel::ai {
namespace {

namespace fs = std::filesystem;

class TlsServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ =
            new fs::path(fs::temp_directory_path() / ("tandrel-tls-" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        const std::string d = dir_->string();
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        const std::string script =
            "cd '" + d +
            "' && "
            "openssl req -x509" +
            ec +
            "-keyout ca.key -out ca.pem -days 1 -subj '/CN=Test CA' && "
            "openssl req" +
            ec +
            "-keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
            "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 1 -extfile ext.cnf";
        // std::system returns 0 only when every step of the && chain succeeded; all output is
        // discarded and only that outcome is kept.
        made_ = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }

    void SetUp() override {
        // A failed certificate step fails each test here rather than starting a server with
        // missing files.
        ASSERT_TRUE(made_) << "openssl could not make the test certificates";
        server_ = std::make_unique<httplib::SSLServer>((*dir_ / "server.pem").c_str(),
                                                       (*dir_ / "server.key").c_str());
        server_->Post("/v1/messages", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"content":[{"type":"text","text":"secure"}]})", "application/json");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // The socket already listens: early connections wait in its backlog.
    }
    void TearDown() override {
        // server_ is null when the assertion in SetUp failed, leaving no thread to join.
        if (!server_) return;
        // stop() makes listen_after_bind return, so the join below finishes.
        server_->stop();
        thread_.join();
    }

    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string ca() const { return (*dir_ / "ca.pem").string(); }

    static inline fs::path* dir_ = nullptr;
    static inline bool made_ = false;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(TlsServer, SucceedsWhenTheCaIsTrusted) {
    // With ca.pem given to the provider, the handshake succeeds and the canned body's text comes
    // back.
    AnthropicProvider p("k", "", {base(), {ca()}});
    auto r = p.chat({{"user", "hi", {}, {}}}, {}).await();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->text, "secure");
}

TEST_F(TlsServer, FailsAgainstTheSystemRootsAlone) {
    // With no extra CA only the system roots are trusted, which do not include this run's CA, so
    // the request fails with an error that names the full URL.
    AnthropicProvider p("k", "", {base(), {}});
    auto r = p.chat({{"user", "hi", {}, {}}}, {}).await();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Anthropic request failed: error sending request for url (" + base() +
                             "/v1/messages)");
}

}  // namespace
}  // namespace tandrel::ai
