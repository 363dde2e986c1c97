#pragma once
// A heap whose free bytes a test sets; a release counts and hands them all back.
#include <cstddef>

#include "platform/HeapRelease.hpp"

namespace nappaw {

class FakeHeapRelease final : public HeapRelease {
public:
    std::size_t free = 0;
    int releases = 0;

    std::size_t freeBytes() const override { return free; }
    void release() override {
        ++releases;
        free = 0;
    }
};

}  // namespace nappaw
