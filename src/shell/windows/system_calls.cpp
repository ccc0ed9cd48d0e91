/*
 * One table per process, holding the system's calls until replaced.
 */
#include "shell/windows/system_calls.h"

#include <shellapi.h>

namespace tandrel::shell::windows {

SystemCalls& system_calls() {
    static SystemCalls calls{ShellExecuteW, MessageBoxW};
    return calls;
}

}  // namespace tandrel::shell::windows
