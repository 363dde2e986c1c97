/*
 * Ends web play at two depths: resetSession stops all its tasks and clears the session back to
 * idle, while cancelTasks stops scanning and polling but leaves a play that is past scanning
 * alone.
 */
#include "world/webplay/MacWebPlayRuntime.hpp"

namespace nappaw {

void MacWebPlayRuntime::resetSession(bool clearWordEffects) {
    ++generation;
    scanTask.cancel();
    reactivePollTask.cancel();
    stopSessionWatch();
    activeApproach.reset();
    approachCompletion = nullptr;
    // Passing false lets a word drop or swat under way outlast the session.
    if (clearWordEffects) {
        activeWordDrop.reset();
        activeWordSwat.reset();
    }
    phase = Phase::idle;
    activePlan.reset();
    activeScan.reset();
    activeTargetElement.reset();
    activeTargetElementRect.reset();
    waypointIndex = 0;
    perchedTextLine.reset();
}

void MacWebPlayRuntime::stopSessionWatch() {
    sessionWatchTimer.cancel();
    probeTask.cancel();
}

void MacWebPlayRuntime::cancelTasks() {
    scanTask.cancel();
    reactivePollTask.cancel();
    // A running play keeps its generation, its probe and its watch.
    if (phase == Phase::scanning) {
        ++generation;
        phase = Phase::idle;
    }
}

}  // namespace nappaw
