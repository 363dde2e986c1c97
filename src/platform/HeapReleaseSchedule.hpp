#pragma once
// Hands the allocator's free pages back to the system once a minute, when there are enough of
// them to matter. A clip's first pass frees its decoded frames once packed, and the clip
// cache frees packed frames as others take their room: without this those pages stay written
// and counted as the app's for as long as it runs. The check waits for another timer's
// wake-up (the resting clock, the screen saver's few), so it never wakes the app itself.
#include <cstddef>

#include "base/RunLoop.hpp"

namespace nappaw {

class HeapRelease;

class HeapReleaseSchedule {
public:
    static constexpr double kCheckSeconds = 60;
    // A check may wait this long for another timer's wake-up.
    static constexpr double kCheckLateSeconds = 15;
    // Less free than this stays: a release costs a walk over every arena, and pages handed
    // back are faulted in again as soon as the heap grows.
    static constexpr std::size_t kLeastFreeBytes = std::size_t(2) << 20;

    HeapReleaseSchedule(RunLoop& loop, HeapRelease& heap);
    HeapReleaseSchedule(const HeapReleaseSchedule&) = delete;
    HeapReleaseSchedule& operator=(const HeapReleaseSchedule&) = delete;

private:
    // A minute's check: releases when enough is free.
    void check();

    HeapRelease& heap_;
    TimerHandle timer_;
};

}  // namespace nappaw
