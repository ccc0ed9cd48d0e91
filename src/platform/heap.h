#pragma once

namespace tandrel::platform {

// Sets the process heap up for documents read whole and freed again (a configuration, an
// import, an AI reply), once at start-up: a large document's memory is kept for the next one
// instead of going back to the system at each free and being faulted in afresh.
void keep_heap_for_reuse();

}  // namespace tandrel::platform
