/*
 * Gives adapter tests a fully wired pair of adapter and conductor. Before each test the fake stage
 * gets its clips; the test may then adjust the stage or the switch, and calls make itself to build
 * the pair in a chosen hub and facing. Nothing but the stage and the switch exists before that
 * call, so using the adapter or conductor earlier dereferences a null pointer.
 */
#pragma once
// A conductor over the v5 graph whose stage is the adapter over a fake clip stage.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeConductorStage.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"

namespace nappaw::test {

class AdapterFixture : public ::testing::Test {
protected:
    using H = MotionHub;
    using P = SeamlessInterruptPriority;
    using Status = MotionDispatchResult::Status;
    using Phase = MotionConductorPhase;
    using StagePhase = Diz77ClipStagePhase;

    void SetUp() override {
        std::vector<Diz77ClipInfo> clips;
        for (const auto& edge : MotionGraphData::v5Edges()) clips.push_back(clipInfo(edge.clip, 170));
        // These clips are not taken from the graph edges, so tests that play them need them added
        // by hand.
        for (const char* id : {"idle.sit.a", "act.groom", "idle.curl", "walk", "run"}) clips.push_back(clipInfo(id));
        stage->clips = catalogOf(clips);
    }

    void make(H hub = H::sit, bool facingLeft = false) {
        // Adapter and conductor get the same hub and facing, so both start from one posture.
        adapter = std::make_shared<MacMotionStageAdapter>(stage, hub, facingLeft);
        conductor = std::make_shared<MotionConductor>(adapter, hub, facingLeft, std::nullopt, std::nullopt,
                                                      MotionConductor::builtInGraphEdges(),
                                                      MotionConductor::builtInPendingReviewIDs(), pendingReview);
        // The two refer to each other: the conductor needs the adapter to be constructed, so the
        // way back is set afterwards.
        adapter->setConductor(conductor);
        adapter->onLog = [this](std::string_view line) { logLines.emplace_back(line); };
    }

    // Call this while the adapter owns a play; without a token the dereference is undefined.
    std::uint64_t token() const { return *adapter->ownedToken(); }

    V5PendingReviewSwitch pendingReview;  // off, as the application leaves it
    std::shared_ptr<FakeConductorStage> stage = std::make_shared<FakeConductorStage>();
    std::shared_ptr<MacMotionStageAdapter> adapter;
    std::shared_ptr<MotionConductor> conductor;
    std::vector<std::string> logLines;
};

// Collects a request's completions.
struct Completions {
    std::vector<MotionCompletion> received;
    MotionCompletionHandler handler() {
        // The handler keeps a pointer to this object, which must stay in place until the request
        // has completed.
        return [this](const MotionCompletion& c) { received.push_back(c); };
    }
};

}  // namespace nappaw::test
