/*
 * Asks glibc's malloc for its free bytes and trims it, requesting no extra padding at the heap's
 * top.
 */
#include "linux/GlibcHeapRelease.hpp"

#include <malloc.h>

namespace nappaw {

std::size_t GlibcHeapRelease::freeBytes() const { return ::mallinfo2().fordblks; }

void GlibcHeapRelease::release() { ::malloc_trim(0); }

}  // namespace nappaw
