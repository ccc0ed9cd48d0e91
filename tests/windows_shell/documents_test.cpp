// What the host posts, and the links it opens, judged by the document on top while the
// fake runtime plays navigations the way the real one can: the new document runs before the
// host hears of it, and a post reaches whatever document is on top when it arrives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows_shell/shell_harness.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using windows_shell::Driver;
using windows_shell::kPage;
using windows_shell::line_of;
using windows_shell::reply;

namespace {

constexpr char kForeign[] = "https://evil.example/";

class Documents : public windows_shell::ShellTest {};

// What a document's `message` listener heard: its "deliver" lines.
std::vector<std::string> heard_by(const std::vector<std::string>& log, const std::string& doc) {
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.rfind("deliver " + doc + " ", 0) == 0) out.push_back(line.substr(9 + doc.size()));
    return out;
}

void press_page_hotkey() {
    HWND service = FindWindowExW(HWND_MESSAGE, nullptr, L"TandrelHotkeys", nullptr);
    ASSERT_NE(service, nullptr);
    PostMessageW(service, WM_HOTKEY, 1, 0);
}

TEST_F(Documents, NothingReachesAForeignDocumentThatCommitsWhilePostsAreOnTheirWay) {
    auto st = windows_shell::run_shell([](Driver& d) {
        d.post(kPage, d.call(1, "shell:event|listen",
                             "{\"event\":\"tandrel://config-updated\",\"handler\":7}", d.secret));
        ASSERT_TRUE(d.saw(reply(1, true, "1")));
        d.post(kPage, d.call(2, "shell:global_hotkey|register",
                             "{\"shortcuts\":[\"Ctrl+Shift+U\"],\"handler\":9}", d.secret));
        ASSERT_TRUE(d.saw(reply(2, true, "null")));

        // A navigation to a foreign page starts; the local page still runs, asks, is told.
        auto nav = d.fake.navigation_start(L"https://evil.example/");
        d.settle();
        d.post(kPage, d.call(3, "later", "{}", d.secret));
        d.post(kPage, d.call(4, "shell:app|name", "{}", d.secret));
        ASSERT_TRUE(d.app->emit_json("tandrel://config-updated",
                                     "{\"aiConfig\":{\"api_key\":\"sk-before-commit\"}}"));
        press_page_hotkey();
        d.settle();
        // The foreign document commits before the host hears of it; more is on its way.
        d.fake.navigation_commit(nav, 0);
        ASSERT_TRUE(d.app->emit_json("tandrel://config-updated",
                                     "{\"aiConfig\":{\"api_key\":\"sk-at-commit\"}}"));
        press_page_hotkey();
        d.fake.navigation_end(nav);
        d.settle();
        ASSERT_TRUE(d.app->emit_json("tandrel://config-updated",
                                     "{\"aiConfig\":{\"api_key\":\"sk-after\"}}"));
        press_page_hotkey();
        d.post(kForeign, d.call(5, "shell:app|name", "{}", ""));
        d.settle();

        auto log = d.log();
        ASSERT_GE(line_of(log, "commit https://evil.example/"), 0);
        EXPECT_THAT(heard_by(log, kForeign), ElementsAre());
        for (const auto& line : log)
            EXPECT_THAT(line, Not(HasSubstr("sk-"))) << "posted at all";
        // The local page heard its answers up to the navigation, and nothing of it after.
        EXPECT_THAT(heard_by(log, kPage), ElementsAre(StartsWith("{\"doc\":\"d1\",\"id\":1,"),
                                                      StartsWith("{\"doc\":\"d1\",\"id\":2,")));
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_THAT(windows_shell::handled_commands(), ElementsAre("later"));
}

TEST_F(Documents, AnswersGoOnlyToTheDocumentThatAsked) {
    const std::string next = "http://127.0.0.1:1420/next";
    auto st = windows_shell::run_shell([&](Driver& d) {
        auto nav = d.fake.navigation_start(L"http://127.0.0.1:1420/next");
        d.settle();
        d.post(kPage, d.call(1, "ping", "{}", d.secret));
        d.post(kPage, d.call(2, "later", "{}", d.secret));
        d.settle();
        d.fake.navigation_commit(nav, 0);
        d.fake.navigation_end(nav);
        d.settle();
        // The next document, local too, asks for itself and hears only its own answer.
        d.post(next, "{\"doc\":\"d2\",\"id\":1,\"secret\":\"" + d.secret +
                         "\",\"body\":{\"cmd\":\"ping\",\"args\":{}}}");
        EXPECT_TRUE(d.saw("deliver " + next + " {\"doc\":\"d2\",\"id\":1,\"ok\":true"));
        d.settle();
        EXPECT_THAT(heard_by(d.log(), next),
                    ElementsAre("{\"doc\":\"d2\",\"id\":1,\"ok\":true,\"payload\":\"pong\"}"));
    });
    ASSERT_TRUE(st) << st.error();
}

TEST_F(Documents, WhatWaitedForANavigationReachesTheSameDocumentWhenItStays) {
    auto st = windows_shell::run_shell([](Driver& d) {
        // A navigation that ends without a document of its own (a fragment, a refused one).
        auto nav = d.fake.navigation_start(L"http://127.0.0.1:1420/#settings");
        d.settle();
        d.post(kPage, d.call(1, "ping", "{}", d.secret));
        d.settle();
        d.fake.navigation_end(nav);
        EXPECT_TRUE(
            d.saw("deliver http://127.0.0.1:1420/ {\"doc\":\"d1\",\"id\":1,\"ok\":true,"
                  "\"payload\":\"pong\"}"));
        d.post(kPage, d.call(2, "ping", "{}", d.secret));
        EXPECT_TRUE(d.saw(reply(2, true, "\"pong\"")));
    });
    ASSERT_TRUE(st) << st.error();
}

TEST_F(Documents, OnlyTheLocalDocumentOpensLinksInNewWindows) {
    auto st = windows_shell::run_shell([](Driver& d) {
        d.fake.new_window(L"https://example.com/1", 1);
        // Its own frames leave it so.
        d.fake.frame_navigation(L"http://127.0.0.1:1420/frame.html");
        d.fake.frame_navigation(L"about:blank");
        d.fake.new_window(L"https://example.com/2", 1);
        // A foreign frame: the request does not say which frame made it, so none opens.
        d.fake.frame_navigation(L"https://evil.example/ad");
        d.fake.new_window(L"https://example.com/3", 1);
        // A foreign top document.
        d.load(L"https://evil.example/");
        d.fake.new_window(L"https://example.com/4", 1);
        d.load(L"http://127.0.0.1:1420/");
        d.fake.new_window(L"https://example.com/5", 1);
        d.settle();
        auto log = d.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "put_Handled 1"), 5);
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_THAT(windows_shell::recorded().opened, ElementsAre("open|https://example.com/1|(null)",
                                                              "open|https://example.com/2|(null)",
                                                              "open|https://example.com/5|(null)"));
}

// The runtime raises a new document's events only after the document runs: a foreign
// document, or a foreign frame of the next document, may ask for a window before the host
// hears that the document changed.
TEST_F(Documents, NoLinkOpensForADocumentTheHostHasNotHeardOfYet) {
    auto st = windows_shell::run_shell([](Driver& d) {
        // The window heads for a foreign page, which asks once it stands.
        auto nav = d.fake.navigation_start(L"https://evil.example/");
        d.settle();
        d.fake.navigation_commit(nav, 0);
        d.fake.new_window(L"https://example.com/foreign-top", 1);
        d.fake.navigation_end(nav);
        d.settle();
        d.load(L"http://127.0.0.1:1420/");

        // The next local page has a foreign frame, which starts before the page is reported.
        nav = d.fake.navigation_start(L"http://127.0.0.1:1420/next");
        d.settle();
        d.fake.navigation_commit(nav, 0);
        d.fake.frame_navigation(L"https://evil.example/ad");
        d.fake.navigation_end(nav);
        d.settle();
        d.fake.new_window(L"https://example.com/foreign-frame", 1);
        d.settle();
        auto log = d.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "put_Handled 1"), 2);
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_THAT(windows_shell::recorded().opened, ElementsAre());
}

}  // namespace
