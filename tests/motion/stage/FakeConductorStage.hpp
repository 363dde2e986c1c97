/*
 * Gives conductor tests a bridge in which no clip really plays and no time passes. Queries answer
 * from public fields the test sets, while playback commands add a line to calls and then change
 * the ownership, phase and visibility fields the queries read. A plan comes on screen, ends or
 * gives way when the test calls showStep, endOwnedPlan or playOutside, and an accepted exit
 * settles when the test runs exitCompletion. The first two report through hooks, so
 * installConductorHooks has to run before them for anyone to hear.
 */
#pragma once
// A scripted clip stage behind the conductor bridge: it records every call as a line, keeps
// the conductor's ownership record like the stage does, and lets the test show steps, end
// plans and settle exits through the installed hooks.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clips/Diz77ClipCatalog.hpp"
#include "motion/MotionRequest.hpp"
#include "motion/stage/MacConductorStageBridge.hpp"

namespace nappaw::test {

// At 30 frames a second the default 120 frames last 4 seconds.
inline Diz77ClipInfo clipInfo(std::string id, std::int64_t frames = 120) {
    Diz77ClipInfo info;
    info.id = std::move(id);
    info.frames = frames;
    info.fps = 30;
    return info;
}

// An empty list gives a catalog that exists but knows no clip, which is a different case from a
// null clips pointer; canPlay answers false to both.
inline std::shared_ptr<const Diz77ClipCatalog> catalogOf(const std::vector<Diz77ClipInfo>& clips) {
    Diz77ClipManifest manifest;
    for (const auto& clip : clips) manifest.clipsByID.emplace(clip.id, clip);
    return std::make_shared<const Diz77ClipCatalog>("test", Diz77ClipRoster{}, std::move(manifest), std::nullopt);
}

class FakeConductorStage final : public MacConductorStageBridge {
public:
    // Answers and state.
    Diz77ClipStagePhase stagePhase = Diz77ClipStagePhase::idle;
    bool videoVisible = false;
    // Reported through hasHostLayer and nothing more. play does not look at it, so a caller has to
    // turn down a detached stage itself.
    bool attached = true;
    SeamlessInterruptPriority priority = SeamlessInterruptPriority::ambient;
    std::shared_ptr<const Diz77ClipCatalog> clips;
    std::set<std::string> unplayable;
    bool acceptsPlay = true;
    bool acceptsExit = true;
    // Counts only together with a matching ownerToken. No command here sets or clears it, so the
    // test switches it by hand.
    bool handoffPending = false;
    bool truncateAccepted = true;
    // The transparent comparator lets startCallerPlanned look up a string_view without building a
    // string.
    std::set<std::string, std::less<>> registeredKeys;
    std::optional<MacConductorLivePlaybackSnapshot> snapshot;
    bool handlingStepWillShow = false;
    bool visibleNativeFacing = false;

    // The ownership record.
    std::optional<std::uint64_t> ownerToken;
    // Filled by an accepted play or truncate. Losing ownership does not empty it and
    // startCallerPlanned does not fill it, so ask ownerToken whether a plan is owned.
    std::vector<MacConductorStepSpec> ownedSpecs;

    // What was asked.
    std::vector<std::string> calls;
    // Holds accepted plays; a refused one shows up just as a line in calls.
    std::vector<std::vector<MacConductorStepSpec>> plays;
    // Stays set after cancelPendingInterrupt, so a test can deliver the completion late. It is
    // empty until an exit has been accepted, and calling it then throws.
    std::function<void()> exitCompletion;
    int hookInstalls = 0;
    ConductorStepWillShow conductorHook;
    ExternalStepWillShow externalHook;
    PlanEnded planEndedHook;
    PlanGivenUp planGivenUpHook;

    Diz77ClipStagePhase phase() const override { return stagePhase; }
    bool isVideoVisible() const override { return videoVisible; }
    void releaseHold() override {
        calls.push_back("releaseHold");
        if (stagePhase == Diz77ClipStagePhase::holding) stagePhase = Diz77ClipStagePhase::idle;
    }
    std::shared_ptr<const Diz77ClipCatalog> catalog() const override { return clips; }
    bool hasHostLayer() const override { return attached; }
    SeamlessInterruptPriority currentPriority() const override { return priority; }
    bool canPlay(const MacConductorStepSpec& spec) const override {
        return clips && clips->manifest.clipsByID.contains(spec.clipID) && !unplayable.contains(spec.clipID);
    }
    // Takes the token and specs without asking canPlay or hasHostLayer, so a test that expects
    // those refusals proves that the caller checked first. A refusal leaves the former owner,
    // phase and priority as they were.
    bool play(std::span<const MacConductorStepSpec> specs, SeamlessInterruptPriority playPriority,
              std::uint64_t token) override {
        std::string line = "play";
        for (const auto& spec : specs) line += " " + spec.clipID;
        line += " prio=" + std::string(caseName(playPriority)) + " token=" + std::to_string(token);
        calls.push_back(line);
        if (!acceptsPlay) return false;
        plays.emplace_back(specs.begin(), specs.end());
        ownerToken = token;
        ownedSpecs.assign(specs.begin(), specs.end());
        priority = playPriority;
        stagePhase = Diz77ClipStagePhase::playing;
        videoVisible = true;
        return true;
    }
    // An empty optional equals no token, so without an owner this is false even for token 0.
    bool isOwnedByConductor(std::uint64_t token) const override { return ownerToken == token; }
    bool isConductorHandoffPending(std::uint64_t token) const override { return ownerToken == token && handoffPending; }
    // Drops ownership but leaves phase and visibility alone, since the clip in front of the
    // waiting plan is still on screen. clearConductorOwnership stops the picture too.
    bool cancelConductorHandoff(std::uint64_t token) override {
        calls.push_back("cancelConductorHandoff token=" + std::to_string(token));
        ownerToken.reset();
        return true;
    }
    void clearConductorOwnership() override {
        calls.push_back("clearConductorOwnership");
        ownerToken.reset();
        stagePhase = Diz77ClipStagePhase::idle;
        videoVisible = false;
    }
    std::optional<MacConductorLivePlaybackSnapshot> conductorPlaybackSnapshot() const override { return snapshot; }
    bool beginExit(int targetFrame, MacStageExitDirection direction, double rate,
                   std::function<void()> completion) override {
        // std::to_string prints six decimals, so a rate of 2.5 is logged as 2.500000.
        calls.push_back("beginExit frame=" + std::to_string(targetFrame) +
                        (direction == MacStageExitDirection::backward ? " backward" : " forward") +
                        " rate=" + std::to_string(rate));
        if (!acceptsExit) return false;
        exitCompletion = std::move(completion);
        return true;
    }
    bool cancelPendingInterrupt() override {
        calls.push_back("cancelPendingInterrupt");
        return true;  // the stage drops the exit; its completion may still arrive late in tests
    }
    bool truncateConductorPlan(std::span<const MacConductorStepSpec> specs, std::uint64_t token) override {
        calls.push_back("truncate " + std::to_string(specs.size()) + " token=" + std::to_string(token));
        // plays keeps the full list from the start; just ownedSpecs shrinks, and endOwnedPlan then
        // reports the shorter plan.
        if (truncateAccepted) ownedSpecs.assign(specs.begin(), specs.end());
        return truncateAccepted;
    }
    bool startCallerPlanned(std::string_view key, std::uint64_t token) override {
        calls.push_back("startCallerPlanned " + std::string(key) + " token=" + std::to_string(token));
        const auto found = registeredKeys.find(key);
        if (found == registeredKeys.end()) return false;
        // A registered key works once: a second start with the same key is refused.
        registeredKeys.erase(found);
        ownerToken = token;
        stagePhase = Diz77ClipStagePhase::playing;
        videoVisible = true;
        return true;
    }
    void installConductorHooks(ConductorStepWillShow conductor, ExternalStepWillShow external, PlanEnded ended,
                               PlanGivenUp givenUp) override {
        // The count goes up even when the hooks are ignored: the first call sees 0 and installs,
        // the second sees 1 and returns, leaving 2.
        if (hookInstalls++ > 0) return;  // installed once per stage
        conductorHook = std::move(conductor);
        externalHook = std::move(external);
        planEndedHook = std::move(ended);
        planGivenUpHook = std::move(givenUp);
    }
    bool isHandlingStepWillShow() const override { return handlingStepWillShow; }
    bool visibleClipNativeFacingLeft() const override { return visibleNativeFacing; }

    // A step of the owned plan (or of an outside plan) comes on screen, as the stage's hooks report it.
    void showStep(const std::string& clipID, bool ownedPlan, std::optional<double> progress = std::nullopt,
                  bool sameExternalPlan = false, bool nativeFacingLeft = false) {
        // The conductor hears of its own step before the external hook does. The external hook is
        // told of owned steps as well, but without progress: an owned step shown with 0.5 passes
        // nullopt.
        if (ownedPlan && conductorHook) conductorHook(clipID);
        if (externalHook) {
            externalHook(clipID, nativeFacingLeft, priority == SeamlessInterruptPriority::physical, sameExternalPlan,
                         ownedPlan ? std::nullopt : progress);
        }
    }
    // The owned plan ends; the stage holds its last frame.
    void endOwnedPlan() {
        Diz77ClipPlan plan;
        for (const auto& spec : ownedSpecs) {
            Diz77ClipStep step;
            step.clip = spec.clipID;
            plan.steps.push_back(step);
        }
        // Set before the hook runs, so code called from it already finds the stage holding. The
        // owner token stays in place.
        stagePhase = Diz77ClipStagePhase::holding;
        if (planEndedHook) planEndedHook(plan, true, false);
    }
    // Someone outside the conductor starts a plan: the stage no longer plays the owned one.
    void playOutside() {
        // No hook fires here. The conductor's side learns of the loss by asking
        // isOwnedByConductor, as reconcileOwnership does in the adapter tests.
        ownerToken.reset();
        stagePhase = Diz77ClipStagePhase::playing;
        videoVisible = true;
    }
};

}  // namespace nappaw::test
