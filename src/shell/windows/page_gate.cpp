/*
 * Tracks the host's view of the top-level document and of the navigations still open, so a post
 * reaches only the local document it was made for. Navigation start, commit, end and loss events
 * update the state, and offer() checks each post's generation and holds it in waiting_ while any
 * navigation is open. committed() and lost() bump the generation and clear waiting_. So held posts
 * survive only when the last open navigation ends with no new document, and navigation_ended()
 * hands them back then.
 */
#include "shell/windows/page_gate.h"

#include <algorithm>
#include <utility>

namespace tandrel::shell::windows {

namespace {

// Frames that hold no document of their own origin: the creating document's content.
bool blank_frame(std::string_view url) {
    return url == "about:blank" || url == "about:srcdoc";
}

}  // namespace

PageGate::PageGate(IsLocal is_local) : is_local_(std::move(is_local)) {}

void PageGate::navigation_started(std::uint64_t id) {
    // A run that ended with no commit leaves the in-flight flag set; the next run starts clear.
    if (navigations_.empty()) foreign_frames_in_flight_ = false;
    // A redirect starts again under the same id.
    if (std::find(navigations_.begin(), navigations_.end(), id) == navigations_.end())
        navigations_.push_back(id);
}

std::vector<std::string> PageGate::navigation_ended(std::uint64_t id) {
    auto it = std::find(navigations_.begin(), navigations_.end(), id);
    if (it == navigations_.end()) return {};
    navigations_.erase(it);
    if (!navigations_.empty()) return {};
    return std::exchange(waiting_, {});
}

void PageGate::committed(std::uint64_t id, std::string_view source, bool error_page) {
    forget_document();
    local_ = !error_page && is_local_(source);
    foreign_frames_ = foreign_frames_in_flight_;
    // Navigations started before this one were replaced by it.
    auto it = std::find(navigations_.begin(), navigations_.end(), id);
    // Erases the committed id and every id started before it; ids started later stay open and keep
    // posts waiting.
    if (it != navigations_.end()) navigations_.erase(navigations_.begin(), it + 1);
    if (navigations_.empty()) foreign_frames_in_flight_ = false;
}

void PageGate::frame_navigation(std::string_view url) {
    if (blank_frame(url) || is_local_(url)) return;
    foreign_frames_ = true;
    if (!navigations_.empty()) foreign_frames_in_flight_ = true;
}

void PageGate::lost() {
    forget_document();
    local_ = false;
    navigations_.clear();
    foreign_frames_in_flight_ = false;
}

std::optional<std::string> PageGate::offer(std::uint64_t generation, std::string json) {
    if (generation != generation_ || !local_) return std::nullopt;
    if (!navigations_.empty()) {
        waiting_.push_back(std::move(json));
        return std::nullopt;
    }
    return json;
}

void PageGate::forget_document() {
    ++generation_;
    foreign_frames_ = false;
    waiting_.clear();
}

}  // namespace tandrel::shell::windows
