#include "platform/heap.h"

namespace tandrel::platform {

// The Windows heap keeps freed blocks for reuse by its own policy; nothing to set.
void keep_heap_for_reuse() {}

}  // namespace tandrel::platform
