#include <pthread.h>

#include "platform/files.h"
#include "platform/thread.h"

namespace tandrel::platform {

namespace {

void* trampoline(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

Status run_on_new_thread(std::size_t stack_bytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    // Here the error numbers of the thread functions are the system's own error codes.
    if (int rc = pthread_attr_init(&attr); rc != 0) return err(os_error_text(rc));
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    if (rc == 0)
        rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn));
    pthread_attr_destroy(&attr);
    if (rc != 0) return err(os_error_text(rc));
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace tandrel::platform
