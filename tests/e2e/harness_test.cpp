// The harness's own promise: once a host is stopped, nothing it started is still running, so
// its folder can go; and nothing else the test runs is waited for or reaped.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "harness.h"
#include "process_tree.h"

extern char** environ;

namespace tandrel::e2e {
namespace {

namespace fs = std::filesystem;

fs::path make_root() {
    std::string tmpl = (fs::temp_directory_path() / "tandrel-harness.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp";
    return tmpl;
}

// A socket bound to 127.0.0.1:port with SO_REUSEADDR and SO_REUSEPORT (httplib's defaults):
// whether the bind succeeded.
bool bind_shared(int port) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bound =
        bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(sock, 1) == 0;
    close(sock);
    return bound;
}

int free_port() {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    close(sock);
    return ntohs(addr.sin_port);
}

std::set<std::string> open_descriptors(pid_t pid) {
    std::set<std::string> fds;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        fds.insert(entry.path().filename().string());
    return fds;
}

// Another run of the tests waits for the port instead of taking requests meant for this one,
// and no program the tests start goes on holding it.
TEST(PageServer, HoldsItsPortAloneAndHandsItToNoProgram) {
    Reports reports;
    int port = free_port();
    PageServer server(port, E2E_PAGES, reports);
    ASSERT_TRUE(server.running());
    EXPECT_FALSE(bind_shared(port)) << "a second server shares port " << port;

    fs::path root = make_root();
    Host host(root);
    host.start();
    ASSERT_TRUE(eventually([&] { return fs::exists(root / "home" / "started"); }, 60s));
    // The stand-in's shell may still hold its script until it has become `sleep`.
    const std::set<std::string> streams{"0", "1", "2"};
    eventually([&] { return open_descriptors(host.pid()) == streams; }, 10s);
    EXPECT_EQ(open_descriptors(host.pid()), streams);
    host.stop();
    fs::remove_all(root);
}

TEST(HostStop, WaitsForHelpersThatOutliveTheHostBeforeItsFolderGoes) {
    fs::path root = make_root();
    {
        Host host(root);  // its binary is fixtures/lingering_host.sh here
        host.start();
        ASSERT_TRUE(eventually([&] { return fs::exists(root / "home" / "started"); }, 60s))
            << host.stderr_text();
        host.stop();
        EXPECT_TRUE(fs::exists(root / "home" / "group.done")) << "a helper in its group still ran";
        EXPECT_TRUE(fs::exists(root / "home" / "session.done"))
            << "a helper in a session of its own still ran";
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    EXPECT_FALSE(ec) << ec.message();
}

pid_t spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

std::vector<std::string> environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

// A tree whose helper never ends is named and killed; the caller's other children stay its
// own, their exit status included.
TEST(ProcessTree, NamesAndKillsWhatOutlivesTheLimitAndLeavesTheCallersOtherChildren) {
    pid_t own = spawn({"sleep", "1000"});
    ASSERT_GT(own, 0);
    fs::path root = make_root();
    write_file(root / "stuck.sh",
               "#!/bin/sh\nsetsid sh -c 'trap \"\" TERM; while :; do sleep 0.1; done' "
               "tandrel-stuck-helper &\necho started >\"$0.started\"\nexec sleep 1000\n");
    fs::permissions(root / "stuck.sh", fs::perms::owner_all);

    ProcessTree tree;
    ASSERT_TRUE(tree.start((root / "stuck.sh").string(), environment()));
    EXPECT_TRUE(tree.running());
    ASSERT_TRUE(eventually([&] { return fs::exists(root / "stuck.sh.started"); }, 60s));
    auto ended = tree.stop(10s, 2s);
    EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGTERM) << ended.status;
    EXPECT_NE(ended.left_running.find("tandrel-stuck-helper"), std::string::npos)
        << ended.left_running;
    EXPECT_FALSE(tree.running());

    int status = 0;
    EXPECT_EQ(waitpid(own, &status, WNOHANG), 0) << "the caller's child was reaped";
    kill(own, SIGKILL);
    ASSERT_EQ(waitpid(own, &status, 0), own);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    fs::remove_all(root);
}

// A program that ends by itself: its own status, with no signal sent.
TEST(ProcessTree, ReportsTheStatusOfAProgramThatEndsByItself) {
    ProcessTree missing;
    ASSERT_TRUE(missing.start("/nonexistent/tandrel", {}));
    EXPECT_TRUE(eventually([&] { return !missing.running(); }, 60s));
    auto ended = missing.stop();
    EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 127) << ended.status;
    EXPECT_EQ(ended.left_running, "");
}

}  // namespace
}  // namespace tandrel::e2e
