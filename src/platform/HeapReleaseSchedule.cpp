/*
 * Arms a repeating timer at construction whose check releases the heap from 2 MiB (2 << 20 bytes)
 * free upwards.
 */
#include "platform/HeapReleaseSchedule.hpp"

#include "platform/HeapRelease.hpp"

namespace nappaw {

HeapReleaseSchedule::HeapReleaseSchedule(RunLoop& loop, HeapRelease& heap)
    : heap_(heap), timer_(loop.scheduleSharingRepeatingOnGrid(kCheckSeconds, [this] { check(); }, kCheckLateSeconds)) {}

void HeapReleaseSchedule::check() {
    if (heap_.freeBytes() >= kLeastFreeBytes) heap_.release();
}

}  // namespace nappaw
