// Which document may receive what the host posts, and how often a failed view is made again:
// the rules alone, with the runtime's events played in the orders it can raise them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/windows/page_gate.h"
#include "shell/windows/recovery_limit.h"

using tandrel::shell::windows::PageGate;
using tandrel::shell::windows::RecoveryLimit;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

namespace {

PageGate gate() {
    return PageGate([](std::string_view url) {
        return url.rfind("http://127.0.0.1:1420/", 0) == 0 || url == "http://127.0.0.1:1420";
    });
}

constexpr char kLocal[] = "http://127.0.0.1:1420/";
constexpr char kForeign[] = "https://evil.example/";

TEST(PageGate, PostsReachOnlyTheLocalDocumentTheyWereMeantFor) {
    PageGate g = gate();
    EXPECT_EQ(g.offer(g.generation(), "before any document"), std::nullopt);
    g.committed(1, kLocal, false);
    auto first = g.generation();
    EXPECT_THAT(g.offer(first, "a"), Optional(std::string("a")));
    g.committed(2, "http://127.0.0.1:1420/other", false);
    EXPECT_EQ(g.offer(first, "for the document before"), std::nullopt);
    EXPECT_THAT(g.offer(g.generation(), "b"), Optional(std::string("b")));
    // Foreign documents and the runtime's error page (which keeps the address it stands for)
    // get nothing, not even posts made for them.
    g.committed(3, kForeign, false);
    EXPECT_EQ(g.offer(g.generation(), "c"), std::nullopt);
    g.committed(4, kLocal, true);
    EXPECT_EQ(g.offer(g.generation(), "d"), std::nullopt);
    g.committed(5, kLocal, false);
    g.lost();
    EXPECT_EQ(g.offer(g.generation(), "e"), std::nullopt);
}

TEST(PageGate, PostsWaitFromTheStartOfANavigationUntilItSettles) {
    PageGate g = gate();
    g.committed(1, kLocal, false);
    auto doc = g.generation();

    // Ends without a document of its own (a same-document or refused navigation, a download):
    // the same document gets what waited, in order. A redirect starts again under its id.
    g.navigation_started(2);
    g.navigation_started(2);
    EXPECT_EQ(g.offer(doc, "a"), std::nullopt);
    EXPECT_EQ(g.offer(doc, "b"), std::nullopt);
    EXPECT_THAT(g.navigation_ended(2), ElementsAre("a", "b"));
    EXPECT_THAT(g.offer(doc, "c"), Optional(std::string("c")));

    // Another document commits: what waited is dropped, local or not.
    g.navigation_started(3);
    EXPECT_EQ(g.offer(doc, "d"), std::nullopt);
    g.committed(3, "http://127.0.0.1:1420/next", false);
    EXPECT_THAT(g.navigation_ended(3), IsEmpty());
    EXPECT_EQ(g.offer(doc, "e"), std::nullopt);

    // Two navigations in flight: posts wait until the last of them settles.
    doc = g.generation();
    g.navigation_started(4);
    g.navigation_started(5);
    EXPECT_EQ(g.offer(doc, "f"), std::nullopt);
    EXPECT_THAT(g.navigation_ended(4), IsEmpty());
    EXPECT_EQ(g.offer(doc, "g"), std::nullopt);
    EXPECT_THAT(g.navigation_ended(5), ElementsAre("f", "g"));

    // A commit replaces the navigations started before it, not those started after.
    g.navigation_started(6);
    g.navigation_started(7);
    g.navigation_started(8);
    g.committed(7, kLocal, false);
    doc = g.generation();
    EXPECT_EQ(g.offer(doc, "h"), std::nullopt);
    EXPECT_THAT(g.navigation_ended(6), IsEmpty());
    EXPECT_THAT(g.navigation_ended(8), ElementsAre("h"));

    // A failed view forgets its navigations and what waited.
    g.navigation_started(9);
    EXPECT_EQ(g.offer(doc, "i"), std::nullopt);
    g.lost();
    EXPECT_THAT(g.navigation_ended(9), IsEmpty());
}

TEST(PageGate, NewWindowsOnlyForALocalDocumentWithoutForeignFrames) {
    PageGate g = gate();
    EXPECT_FALSE(g.may_open_windows());
    g.committed(1, kLocal, false);
    EXPECT_TRUE(g.may_open_windows());
    for (const char* own : {"http://127.0.0.1:1420/frame.html", "about:blank", "about:srcdoc"}) {
        g.frame_navigation(own);
        EXPECT_TRUE(g.may_open_windows()) << own;
    }
    for (const char* foreign :
         {kForeign, "data:text/html,<a>", "http://127.0.0.1:1421/", "https://127.0.0.1:1420/"}) {
        g.committed(2, kLocal, false);
        g.frame_navigation(foreign);
        EXPECT_FALSE(g.may_open_windows()) << foreign;
    }
    // Until another document commits.
    g.committed(3, kLocal, false);
    EXPECT_TRUE(g.may_open_windows());
    g.committed(4, kForeign, false);
    EXPECT_FALSE(g.may_open_windows());
    g.committed(5, kLocal, true);
    EXPECT_FALSE(g.may_open_windows());
    g.committed(6, kLocal, false);
    g.lost();
    EXPECT_FALSE(g.may_open_windows());
}

// The runtime reports a new document only after it runs: what asks for a window, or a
// foreign frame that starts, while the top navigates may be the next document's.
TEST(PageGate, NewWindowsWaitUntilTheNextDocumentIsKnown) {
    PageGate g = gate();
    g.committed(1, kLocal, false);
    g.navigation_started(2);
    EXPECT_FALSE(g.may_open_windows());
    g.navigation_ended(2);  // no document of its own: the same one stays
    EXPECT_TRUE(g.may_open_windows());

    // A foreign frame while the next document is on its way counts for that document...
    g.navigation_started(3);
    g.frame_navigation(kForeign);
    EXPECT_FALSE(g.may_open_windows());
    g.committed(3, kLocal, false);
    g.navigation_ended(3);
    EXPECT_FALSE(g.may_open_windows());
    // ...and for the one after it only if it came while that one was on its way.
    g.navigation_started(4);
    g.committed(4, kLocal, false);
    g.navigation_ended(4);
    EXPECT_TRUE(g.may_open_windows());
    g.navigation_started(5);
    g.navigation_started(6);
    g.frame_navigation(kForeign);
    g.committed(5, kLocal, false);
    g.committed(6, kLocal, false);
    EXPECT_FALSE(g.may_open_windows());

    // A failed view forgets what was on its way.
    g.navigation_started(7);
    g.frame_navigation(kForeign);
    g.lost();
    g.navigation_started(8);
    g.committed(8, kLocal, false);
    EXPECT_TRUE(g.may_open_windows());
}

TEST(RecoveryLimit, OncePerKindOfFailureAMinute) {
    using namespace std::chrono_literals;
    RecoveryLimit limit;
    const RecoveryLimit::Clock::time_point t0{};
    struct Case {
        int kind;
        RecoveryLimit::Clock::duration at;
        bool allowed;
    } cases[] = {
        {0, 0s, true},  {0, 59s, false}, {1, 1s, true},  {2, 2s, true},    {1, 30s, false},
        {0, 60s, true}, {0, 61s, false}, {1, 61s, true}, {0, 119s, false}, {0, 120s, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(limit.allow(c.kind, t0 + c.at), c.allowed)
            << "kind " << c.kind << " at "
            << std::chrono::duration_cast<std::chrono::seconds>(c.at).count() << "s";
    }
}

}  // namespace
