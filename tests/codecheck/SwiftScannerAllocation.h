// Forced into the Swift grammar's external scanner only (see CMakeLists.txt). The scanner
// allocates its state with calloc(0, size): zero bytes, into which it then writes its raw
// string count. The C library's allocator happens to hand out room for it; the sanitizer
// build's does not, and the scanner then reads whatever lies there and misparses raw strings
// at random. Every zero count becomes one.
#pragma once
#include <stdlib.h>

static inline void* kelvane_swift_scanner_calloc(size_t count, size_t size) {
    return calloc(count ? count : 1, size);
}
#define calloc kelvane_swift_scanner_calloc
