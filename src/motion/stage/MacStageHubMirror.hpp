#pragma once
// The hub and facing that clips played outside the motion conductor leave the pet in, so the
// conductor can be brought in line before its next request. Owned by the stage adapter; fed
// by the world's stage hooks. Main actor only.
#include <optional>
#include <string>
#include <string_view>

#include "motion/MotionHub.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

class MacStageHubMirror {
public:
    struct ActiveLegacyPlay {
        std::string clipID;
        std::optional<MotionHub> fromHub;
        std::optional<MotionHub> toHub;
        bool isTransition = false;  // the hub changes only when the clip ends
        bool mirror = false;

        friend bool operator==(const ActiveLegacyPlay&, const ActiveLegacyPlay&) = default;
    };

    // A clip about to show that the conductor does not own, as the stage's hook reports it.
    struct ExternalStep {
        std::string clipID;
        bool nativeFacingLeft = false;
        bool settlesAtOnce = false;           // the stage plays it at physical priority
        bool continuesPreviousPlan = false;   // the previous outside transition played to its end
        std::optional<double> outgoingProgress{};  // how far the previous clip got, 0 … 1
        bool worldFacingLeft = false;
    };

    // Clips whose end hub holds as soon as they begin to show (held and airborne clips).
    static const ClipIDSet& immediateHubClipIDs();
    // False without a hub; else true when it equals the second candidate or the present first one.
    static bool hubMatches(std::optional<MotionHub> hub, std::optional<MotionHub> first,
                           std::optional<MotionHub> second);

    MacStageHubMirror(MotionHub hub, bool facingLeft);

    void adoptConductorState(MotionHub hub, bool facingLeft);
    void recordLegacyPlay(MotionHub hub, bool facingLeft);
    void finishLegacyPlay(std::string_view clipID, bool endedAtOrigin);
    void noteFacingChange(bool facingLeft, bool clipNativeFacingLeft);
    void recordExternalStep(const ExternalStep& step);

    MotionHub currentHub() const { return currentHub_; }
    bool recordedFacingLeft() const { return recordedFacingLeft_; }
    bool hasExternalDivergence() const { return hasExternalDivergence_; }
    const std::optional<ActiveLegacyPlay>& activeLegacy() const { return activeLegacy_; }
    std::optional<bool> lastMirror() const { return lastMirror_; }

private:
    MotionHub currentHub_;
    bool recordedFacingLeft_;
    bool hasExternalDivergence_ = false;
    std::optional<ActiveLegacyPlay> activeLegacy_;
    std::optional<bool> lastMirror_;
};

}  // namespace nappaw
