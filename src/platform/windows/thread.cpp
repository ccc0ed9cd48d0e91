#include <windows.h>

#include "platform/files.h"
#include "platform/thread.h"

namespace tandrel::platform {

namespace {

DWORD WINAPI trampoline(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return 0;
}

}  // namespace

// CreateThread rather than the POSIX layer: its failures are Windows error codes, which is
// what os_error_text reads (the POSIX layer's error numbers are not).
Status run_on_new_thread(std::size_t stack_bytes, const std::function<void()>& fn) {
    HANDLE thread =
        ::CreateThread(nullptr, stack_bytes, trampoline, const_cast<std::function<void()>*>(&fn),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return err(os_error_text(static_cast<int>(::GetLastError())));
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return {};
}

}  // namespace tandrel::platform
