#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::shell::windows {

// Which document is on top, and what the host may send it. The runtime posts to whatever
// document is on top when a post arrives, and a navigation's new document may run before the
// host hears of it (ContentLoading comes after the commit). So from the moment a top-level
// navigation starts, posts wait; they reach the document they were meant for only when the
// navigation ends without a new document, and are dropped once another document commits.
// Main thread only.
class PageGate {
public:
    using IsLocal = std::function<bool(std::string_view url)>;

    explicit PageGate(IsLocal is_local);

    // Bumped by every document that commits on top; a post names the one it is meant for.
    std::uint64_t generation() const { return generation_; }

    void navigation_started(std::uint64_t id);
    // Returns the posts that waited for it when it leaves the same document on top.
    std::vector<std::string> navigation_ended(std::uint64_t id);
    // A new document on top: source is where it came from; the runtime's error page counts
    // as foreign, whatever address it stands for.
    void committed(std::uint64_t id, std::string_view source, bool error_page);
    // A frame of the document on top heads for url.
    void frame_navigation(std::string_view url);
    // The view lost its document (its processes failed); nothing is on top.
    void lost();

    // The text to post now, or nullopt when it waits or is dropped.
    std::optional<std::string> offer(std::uint64_t generation, std::string json);

    // New windows may be asked for only by a local document on top that has no foreign frame:
    // the request does not say which frame made it. Nor while the top navigates, as the
    // document asking may be the next one, not yet reported.
    bool may_open_windows() const { return local_ && !foreign_frames_ && navigations_.empty(); }

private:
    void forget_document();

    IsLocal is_local_;
    std::uint64_t generation_ = 0;
    bool local_ = false;
    bool foreign_frames_ = false;
    // A foreign frame seen while the top navigates: it may be the next document's, which can
    // run before it is reported.
    bool foreign_frames_in_flight_ = false;
    std::vector<std::uint64_t> navigations_;  // started, not ended, in start order
    std::vector<std::string> waiting_;
};

}  // namespace tandrel::shell::windows
