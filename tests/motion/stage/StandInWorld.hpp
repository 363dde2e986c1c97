/*
 * Answers the conductor's questions from plain public members that a test sets directly, and keeps
 * the poses and mark lines it is sent in vectors for the test to inspect.
 */
#pragma once
// The least playground world the conductor glue needs.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "motion/stage/PlaygroundMotionConductorBox.hpp"

namespace nappaw::test {

class StandInWorld final : public PlaygroundConductorWorld {
public:
    MotionHub hub = MotionHub::sit;
    Published<bool> facing{false};
    bool scruffHeld = false;
    std::optional<ClipIDSet> clips;
    std::set<MacConductorPlanKind> refusedKinds;
    std::vector<MotionHub> posesShown;
    std::vector<std::string> markLog;

    MotionHub currentMotionHub() const override { return hub; }
    const Published<bool>& facingLeft() const override { return facing; }
    void setFacingLeft(bool left) override { facing.set(left); }
    bool isScruffHeld() const override { return scruffHeld; }
    std::optional<ClipIDSet> availableClipIDs() const override { return clips; }
    // A step is refused only when its kind is in refusedKinds, so the empty default lets every
    // kind play.
    bool mayPlayStep(const MacConductorStepSpec& spec) const override { return !refusedKinds.contains(spec.kind); }
    void showConductorPose(MotionHub shown) override { posesShown.push_back(shown); }
    void appendMarkLog(std::string_view line) override { markLog.emplace_back(line); }

    // Compares whole lines, so a test has to pass the full logged text and not a part of it.
    bool logged(std::string_view line) const {
        for (const auto& l : markLog)
            if (l == line) return true;
        return false;
    }
};

}  // namespace nappaw::test
