// The allocator's free pages go back to the system once a minute when enough of them pile
// up, in another timer's wake-up; the real allocator's release takes freed blocks between
// blocks still in use out of the process's written memory.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "linux/GlibcHeapRelease.hpp"
#include "platform/HeapReleaseSchedule.hpp"
#include "platform/fake/FakeHeapRelease.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

TEST(HeapReleaseSchedule, ReleasesOnceAMinuteWhenEnoughIsFree) {
    ManualRunLoop loop;
    FakeHeapRelease heap;
    HeapReleaseSchedule schedule(loop, heap);
    heap.free = HeapReleaseSchedule::kLeastFreeBytes - 1;
    loop.advance(3 * HeapReleaseSchedule::kCheckSeconds);
    EXPECT_EQ(heap.releases, 0);
    // Enough free: released within a minute (and what a check waits for another wake-up).
    heap.free = HeapReleaseSchedule::kLeastFreeBytes;
    loop.advance(HeapReleaseSchedule::kCheckSeconds + HeapReleaseSchedule::kCheckLateSeconds);
    EXPECT_EQ(heap.releases, 1);
    // Freed again and again: released once each minute, never more often.
    for (int minute = 0; minute < 5; ++minute) {
        heap.free = 8 * HeapReleaseSchedule::kLeastFreeBytes;
        loop.advance(HeapReleaseSchedule::kCheckSeconds);
        EXPECT_EQ(heap.releases, 2 + minute);
    }
}

TEST(HeapReleaseSchedule, TheCheckWakesNothingOfItsOwnBesideAResting10HzClock) {
    ManualRunLoop loop;
    loop.setSharesWakeUps(true);
    // The clock ticks off the whole seconds, and the schedule starts off the clock's ticks:
    // no check falls on a tick by chance.
    loop.advance(0.03);
    int ticks = 0;
    TimerHandle clock = loop.scheduleRepeating(0.1, [&ticks] { ++ticks; });
    loop.advance(0.02);
    FakeHeapRelease heap;
    heap.free = HeapReleaseSchedule::kLeastFreeBytes;
    auto schedule = std::make_unique<HeapReleaseSchedule>(loop, heap);
    ticks = 0;
    const std::size_t before = loop.wakeUps();
    loop.advance(3 * HeapReleaseSchedule::kCheckSeconds);
    schedule.reset();
    EXPECT_EQ(heap.releases, 1);
    EXPECT_EQ(loop.wakeUps() - before, std::size_t(ticks));
}

// Written (dirty) memory of this process, in bytes.
std::size_t privateDirtyBytes() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    std::size_t total = 0;
    while (in >> key) {
        std::size_t kb = 0;
        if (key == "Private_Dirty:" && in >> kb) total += kb * 1024;
        std::getline(in, key);
    }
    return total;
}

TEST(GlibcHeapRelease, FreedBlocksBetweenLiveOnesLeaveWrittenMemory) {
    // Blocks below the allocator's mapping threshold, written, and every other one freed:
    // holes the heap's top cannot give back.
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 256;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlock]);
        std::memset(blocks.back().get(), i + 1, kBlock);
    }
    // Under a sanitizer its own allocator stands in for glibc's, and tells nothing in use.
    if (::mallinfo2().uordblks == 0) GTEST_SKIP() << "the allocator is not glibc's";
    for (int i = 0; i < kBlocks; i += 2) blocks[static_cast<std::size_t>(i)].reset();
    GlibcHeapRelease heap;
    const std::size_t holes = kBlock * kBlocks / 2;
    ASSERT_GE(heap.freeBytes(), holes);
    const std::size_t before = privateDirtyBytes();
    heap.release();
    const std::size_t after = privateDirtyBytes();
    EXPECT_GE(before, after + holes * 3 / 4) << before << " -> " << after;
    // What stays in use is untouched.
    for (int i = 1; i < kBlocks; i += 2) {
        const char* block = blocks[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(block[0], char(i + 1));
        EXPECT_EQ(block[kBlock - 1], char(i + 1));
    }
}

}  // namespace
}  // namespace nappaw
