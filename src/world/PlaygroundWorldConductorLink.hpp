#pragma once
// The world as its conductor box sees it (posture, facing, clips, the step gate, poses).
#include "motion/stage/PlaygroundMotionConductorBox.hpp"

namespace nappaw {

class PlaygroundWorld;

class PlaygroundWorldConductorLink final : public PlaygroundConductorWorld {
public:
    explicit PlaygroundWorldConductorLink(PlaygroundWorld& world) : world_(world) {}

    MotionHub currentMotionHub() const override;
    const Published<bool>& facingLeft() const override;
    void setFacingLeft(bool facingLeft) override;
    bool isScruffHeld() const override;
    std::optional<ClipIDSet> availableClipIDs() const override;
    bool mayPlayStep(const MacConductorStepSpec& spec) const override;
    void showConductorPose(MotionHub hub) override;
    void appendMarkLog(std::string_view line) override;
    void conductorPlanEnded(const Diz77ClipPlan& plan) override;

private:
    PlaygroundWorld& world_;
};

}  // namespace nappaw
