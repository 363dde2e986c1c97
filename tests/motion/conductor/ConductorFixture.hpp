#pragma once
// A conductor over the built-in v5 graph, driven through a scripted fake stage.
#include <gtest/gtest.h>

#include <memory>

#include "FakeMotionStage.hpp"

namespace nappaw::test {

class ConductorFixture : public ::testing::Test {
protected:
    using H = MotionHub;
    using P = SeamlessInterruptPriority;
    using Status = MotionDispatchResult::Status;
    using Phase = MotionConductorPhase;

    MotionConductor& make(H hub = H::sit, bool facingLeft = false) {
        conductor = std::make_unique<MotionConductor>(stage, hub, facingLeft, std::nullopt, std::nullopt,
                                                      MotionConductor::builtInGraphEdges(),
                                                      MotionConductor::builtInPendingReviewIDs(), pendingReview);
        return *conductor;
    }

    // sitToStandR as the stage would time it: 170 frames at 30 fps, active 0 … 169.
    static SeamlessClipTiming standUpTiming() { return SeamlessClipTiming(170, 30, 0, 169, {}); }

    V5PendingReviewSwitch pendingReview;  // off, as the application leaves it
    std::shared_ptr<FakeMotionStage> stage = std::make_shared<FakeMotionStage>();
    std::unique_ptr<MotionConductor> conductor;
};

}  // namespace nappaw::test
