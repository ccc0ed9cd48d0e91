#include "app/big_stack.h"

#include <pthread.h>

#include "platform/files.h"

namespace tandrel::app {

namespace {

void* trampoline(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return err(platform::os_error_text(rc));
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    if (rc == 0)
        rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn));
    pthread_attr_destroy(&attr);
    if (rc != 0) return err(platform::os_error_text(rc));
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace tandrel::app
