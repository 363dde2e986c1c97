#pragma once
// The GNU C library's allocator: its free bytes over all arenas, and malloc_trim, which gives
// the system back every whole free page of each arena (not only the top of the heap).
#include "platform/HeapRelease.hpp"

namespace nappaw {

class GlibcHeapRelease final : public HeapRelease {
public:
    std::size_t freeBytes() const override;
    void release() override;
};

}  // namespace nappaw
