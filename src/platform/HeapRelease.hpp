#pragma once
// The memory allocator's pages the process freed but still holds: how much there is, and
// handing those pages back to the system. The decoders' frames and the clip cache's packed
// frames come and go in pieces of every size, so freed memory stays written and counted as
// the app's own until it is handed back.
#include <cstddef>

namespace nappaw {

class HeapRelease {
public:
    virtual ~HeapRelease() = default;

    // Bytes the allocator holds free for this process (none known: 0).
    virtual std::size_t freeBytes() const = 0;
    // Hands the whole free pages back to the system; what is in use stays where it is.
    virtual void release() = 0;
};

}  // namespace nappaw
