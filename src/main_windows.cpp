#include "app/run.h"
#include "shell/windows/windows_backend.h"

int main() {
    tandrel::shell::windows::WindowsBackend backend;
    return tandrel::app::run(backend);
}
