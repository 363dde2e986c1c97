#pragma once
// A scripted MotionStage: records every call as a line, answers as the test sets it up, and
// lets the test end steps and exits through the conductor's report entry points.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "motion/MotionConductor.hpp"
#include "motion/MotionStage.hpp"

namespace nappaw::test {

class FakeMotionStage final : public MotionStage {
public:
    // Answers.
    bool acceptsPlay = true;
    bool acceptsPhysical = true;
    bool acceptsExit = true;
    std::optional<MotionStagePlaybackState> playback;
    // Runs inside the next play call, before it answers (a stage whose work re-enters the
    // conductor); cleared as it runs.
    std::function<void()> duringNextPlay;

    // What the conductor asked for.
    std::vector<std::string> calls;
    std::vector<MotionClipStep> playedSteps;
    std::optional<MotionClipStep> lastStep;
    std::uint64_t lastGeneration = 0;
    std::optional<MotionExitCommand> lastExit;
    std::vector<std::string> stopReasons;

    std::optional<MotionStagePlaybackState> playbackState() const override { return playback; }

    bool play(const MotionClipStep& step, SeamlessInterruptPriority priority, std::uint64_t generation) override {
        calls.push_back("play " + step.clipID + (step.mirror ? " mirrored" : "") + " gen=" +
                        std::to_string(generation) + " prio=" + std::string(caseName(priority)));
        if (auto during = std::move(duringNextPlay)) {
            duringNextPlay = nullptr;
            during();
        }
        return record(step, generation, acceptsPlay);
    }
    bool beginExit(const MotionExitCommand& command, std::uint64_t generation) override {
        calls.push_back("beginExit frame=" + std::to_string(command.frame) + " gen=" + std::to_string(generation));
        if (acceptsExit) lastExit = command;
        return acceptsExit;
    }
    void cancelExit(std::uint64_t generation) override { calls.push_back("cancelExit gen=" + std::to_string(generation)); }
    bool playPhysical(const MotionClipStep& step, std::uint64_t generation) override {
        calls.push_back("playPhysical " + step.clipID + " gen=" + std::to_string(generation));
        return record(step, generation, acceptsPhysical);
    }
    void stop(std::string_view reason) override {
        calls.push_back("stop " + std::string(reason));
        stopReasons.emplace_back(reason);
    }
    void showStaticPose(MotionHub hub, bool facingLeft, std::string_view reason) override {
        calls.push_back("showStaticPose " + std::string(rawValue(hub)) + (facingLeft ? " left " : " right ") +
                        std::string(reason));
    }
    void truncateChain(std::uint64_t generation) override {
        calls.push_back("truncateChain gen=" + std::to_string(generation));
    }

    // Plays the live state of the last accepted step at a frame.
    void showLive(double frame, SeamlessClipTiming timing, bool canReverse = true, bool looping = false) {
        playback = MotionStagePlaybackState{lastStep->clipID, frame, std::move(timing), canReverse, looping,
                                            lastGeneration};
    }

    // The stage reports the end of the last accepted step (or the settled exit).
    void finish(MotionConductor& conductor, bool endedAtOrigin = false) {
        const MotionClipStep step = *lastStep;
        playback.reset();
        conductor.stageDidFinishStep(step.clipID, lastGeneration, endedAtOrigin);
    }
    void finishExit(MotionConductor& conductor) {
        const bool backward = lastExit && lastExit->playsBackward();
        finish(conductor, backward);
    }

private:
    bool record(const MotionClipStep& step, std::uint64_t generation, bool accepted) {
        if (accepted) {
            lastStep = step;
            lastGeneration = generation;
            playedSteps.push_back(step);
        }
        return accepted;
    }
};

// Collects the completions of one request; every request gets at most one.
struct CompletionLog {
    std::vector<MotionCompletion> received;
    MotionCompletionHandler handler() {
        return [this](const MotionCompletion& completion) { received.push_back(completion); };
    }
    bool none() const { return received.empty(); }
    std::optional<MotionCompletion> only() const {
        if (received.size() != 1) return std::nullopt;
        return received.front();
    }
};

}  // namespace nappaw::test
