#include "platform/ns/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ns {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks up to 256 MB come from the heap rather than from a mapping of their own, and
    // the heap's free top is given back only beyond 512 MB.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

} // namespace ns
