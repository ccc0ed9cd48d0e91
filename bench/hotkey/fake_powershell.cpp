// Writes the steady-clock time (CLOCK_MONOTONIC) at which it started to the FIFO named by
// TANDREL_BENCH_FIFO, then exits.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

int main() {
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    const char* fifo = std::getenv("TANDREL_BENCH_FIFO");
    if (!fifo) return 2;
    int fd = open(fifo, O_WRONLY);
    if (fd < 0) return 3;
    ssize_t n = write(fd, &ns, sizeof ns);
    close(fd);
    return n == sizeof ns ? 0 : 4;
}
