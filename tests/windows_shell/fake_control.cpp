#include <sstream>

#include "windows_shell/fake_runtime.h"

namespace fake_runtime {

template <class F>
static F find(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

Control control_of(HMODULE module) {
    Control c;
    if (!module) return c;
    c.reset = find<ResetFn>(module, "fake_reset");
    c.log = find<LogFn>(module, "fake_log");
    c.wait_for = find<WaitForFn>(module, "fake_wait_for");
    c.script = find<ScriptFn>(module, "fake_script");
    c.parent = find<ParentFn>(module, "fake_parent");
    c.post_message = find<PostMessageFn>(module, "fake_post_message");
    c.new_window = find<NewWindowFn>(module, "fake_new_window");
    c.new_document = find<NewDocumentFn>(module, "fake_new_document");
    c.fail = find<FailFn>(module, "fake_fail");
    c.navigation_start = find<NavigationStartFn>(module, "fake_navigation_start");
    c.navigation_commit = find<NavigationCommitFn>(module, "fake_navigation_commit");
    c.navigation_end = find<NavigationEndFn>(module, "fake_navigation_end");
    c.frame_navigation = find<FrameNavigationFn>(module, "fake_frame_navigation");
    c.process_failed = find<ProcessFailedFn>(module, "fake_process_failed");
    c.barrier = find<BarrierFn>(module, "fake_barrier");
    return c;
}

static std::string read(size_t (*fn)(char*, size_t)) {
    std::string text(fn(nullptr, 0), '\0');
    fn(text.data(), text.size());
    text.resize(text.size() - 1);
    return text;
}

std::vector<std::string> Control::lines() const {
    std::vector<std::string> out;
    std::istringstream in(read(log));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string Control::script_text() const {
    return read(script);
}

}  // namespace fake_runtime
