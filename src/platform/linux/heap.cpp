#include <malloc.h>

#include "platform/heap.h"

namespace tandrel::platform {

// glibc moves these limits by itself, and only once the process has freed a large block: until
// then freeing a document of a few MiB hands its pages back and the next read faults them in
// again, and whether that happens depends on what the process allocated earlier. These are the
// values its own adjustment ends at (the largest mmap threshold, and twice that kept free at
// the top of the heap), set from the start so that every run behaves alike.
void keep_heap_for_reuse() {
    constexpr int kMmapThreshold = 32 << 20;
    (void)mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    (void)mallopt(M_TRIM_THRESHOLD, 2 * kMmapThreshold);
}

}  // namespace tandrel::platform
