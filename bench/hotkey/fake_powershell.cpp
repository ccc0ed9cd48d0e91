// Writes the CLOCK_MONOTONIC time at which it started to the FIFO named by
// TANDREL_BENCH_FIFO, then exits.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

int main() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fifo = std::getenv("TANDREL_BENCH_FIFO");
    if (!fifo) return 2;
    int fd = open(fifo, O_WRONLY);
    if (fd < 0) return 3;
    long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    ssize_t n = write(fd, &ns, sizeof ns);
    close(fd);
    return n == sizeof ns ? 0 : 4;
}
