#pragma once
// What the world publishes for the views and the families to read: the pose and layout, the
// furniture selection, the switches, the speech line and the overlays, the wand as drawn, the
// contact shadow and the audio sway. The families and the views read these; the changes that
// have effects beyond the value (the pet's position, the activity, the switches) are the
// world's, through the hub, and only the plain ones are set here.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "props/MacPropPosition2D.hpp"
#include "props/MacPropSelection.hpp"
#include "world/DynamicContactShadow.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundGaze.hpp"

namespace nappaw {

class WorldPublished {
public:
    // The tree's place along the floor: its bounds, the first run's and the bench's.
    static constexpr double kFurnitureMinX = 0.08;
    static constexpr double kFurnitureMaxX = 0.92;
    static constexpr double kDefaultFurnitureX = 0.85;
    static constexpr double kBenchFurnitureX = 0.78;

    // ---- pose and layout ----
    const Published<Size>& canvasSize() const { return canvasSize_; }
    const Published<PlaygroundActivity>& activity() const { return activity_; }
    const Published<Point>& petPos() const { return petPos_; }
    const Published<bool>& facingLeft() const { return facingLeft_; }
    const Published<double>& swingTilt() const { return swingTilt_; }
    const Published<Size>& perchProceduralScale() const { return perchProceduralScale_; }
    const Published<double>& perchProceduralTilt() const { return perchProceduralTilt_; }
    const Published<Size>& perchProceduralOffset() const { return perchProceduralOffset_; }
    const Published<PetCursorGaze>& petGaze() const { return petGaze_; }
    const Published<bool>& settleSquash() const { return settleSquash_; }
    const Published<bool>& crouchPrep() const { return crouchPrep_; }
    // Bumped when views must redraw with new tuning numbers.
    const Published<std::uint64_t>& revision() const { return revision_; }

    // ---- furniture ----
    // The furniture and wand chosen.
    const Published<MacPropSelection>& props() const { return props_; }
    const Published<double>& furnitureNormalizedX() const { return furnitureNormalizedX_; }
    const Published<MacPropPosition2D>& furniturePosition2D() const { return furniturePosition2D_; }

    // ---- switches ----
    // The switch of the recorded window clips.
    const Published<bool>& flowWindowMotionEnabled() const { return flowWindowMotionEnabled_; }
    const Published<bool>& isPassThroughModeEnabled() const { return isPassThroughModeEnabled_; }
    const Published<bool>& isManuallyHidden() const { return isManuallyHidden_; }
    const Published<bool>& manualOverrideFullscreen() const { return manualOverrideFullscreen_; }

    // ---- speech ----
    const Published<std::optional<std::string>>& spokenLine() const { return spokenLine_; }
    // The look of the line in the bubble: a sleepy line is drawn drowsy at this opacity (the
    // view eases between the values it is given).
    const Published<bool>& spokenLineIsSleepy() const { return spokenLineIsSleepy_; }
    const Published<double>& spokenLineOpacity() const { return spokenLineOpacity_; }
    void setSpokenLineIsSleepy(bool sleepy) { spokenLineIsSleepy_.set(sleepy); }
    void setSpokenLineOpacity(double opacity) { spokenLineOpacity_.set(opacity); }

    // ---- overlays ----
    const Published<std::optional<std::string>>& hoveredTreeCardControlID() const { return hoveredTreeCardControlID_; }
    void setHoveredTreeCardControlID(std::optional<std::string> id) { hoveredTreeCardControlID_.set(std::move(id)); }
    const Published<bool>& isHoveringAwayNote() const { return isHoveringAwayNote_; }
    void setHoveringAwayNote(bool on) { isHoveringAwayNote_.set(on); }
    const Published<bool>& isFeedingSnack() const { return isFeedingSnack_; }
    const Published<bool>& isWaitingIncomingBeat() const { return isWaitingIncomingBeat_; }
    const Published<bool>& isShowingTreeCard() const { return isShowingTreeCard_; }
    const Published<bool>& showPawLandingMarks() const { return showPawLandingMarks_; }
    const Published<Point>& pawLandingPoint() const { return pawLandingPoint_; }
    const Published<bool>& pawLandingFromBottom() const { return pawLandingFromBottom_; }
    void setPawLandingMarkPoint(Point at, bool fromBottom) {
        pawLandingPoint_.set(at);
        pawLandingFromBottom_.set(fromBottom);
    }
    // The follow hysteresis the tree card shows (seconds).
    const Published<double>& hysteresisRemainingSeconds() const { return hysteresisRemainingSeconds_; }
    void setHysteresisRemainingSeconds(double seconds) { hysteresisRemainingSeconds_.set(seconds); }

    // ---- the wand as drawn ----
    // Uptime at which a manual wand ends; none while none runs.
    const Published<std::optional<double>>& manualWandUntil() const { return manualWandUntil_; }
    // Where the wand is drawn (canvas points, kept off the edges) and how far it sways (degrees).
    const Published<Point>& wandWindowPoint() const { return wandWindowPoint_; }
    const Published<double>& wandSwayAngle() const { return wandSwayAngle_; }
    void setWandWindowPoint(Point p) { wandWindowPoint_.set(p); }
    void setWandSwayAngle(double degrees) { wandSwayAngle_.set(degrees); }
    // The drawn wand hangs straight again.
    void clearWandSwayAngle() {
        if (wandSwayAngle_.value() != 0) wandSwayAngle_.set(0);
    }

    // ---- drags ----
    // Bumped when a drag ends or is cancelled, so the views drop their gesture state.
    const Published<std::int64_t>& dragResetToken() const { return dragResetToken_; }
    void bumpDragResetToken() { dragResetToken_.set(dragResetToken_.value() + 1); }

    // ---- the contact shadow the views draw ----
    const Published<std::optional<DynamicContactShadow::Sample>>& smoothedContactShadow() const {
        return smoothedContactShadow_;
    }
    void setSmoothedContactShadow(std::optional<DynamicContactShadow::Sample> sample) {
        smoothedContactShadow_.set(sample);
    }

    // ---- the audio sway ----
    // The tilt the audio sway adds to the drawn pet (degrees, within ±1.8).
    const Published<double>& directAudioSwayTiltDegrees() const { return directAudioSwayTiltDegrees_; }

protected:
    WorldPublished() = default;
    ~WorldPublished() = default;
    WorldPublished(const WorldPublished&) = delete;
    WorldPublished& operator=(const WorldPublished&) = delete;

    // pose and layout
    Published<Size> canvasSize_{Size{1440, 860}};
    Published<PlaygroundActivity> activity_{PlaygroundActivity::Kind::perchedTop};
    Published<Point> petPos_{Point{1180, 520}};
    Published<bool> facingLeft_{true};
    Published<double> swingTilt_{0.0};
    Published<Size> perchProceduralScale_{Size{1, 1}};
    Published<double> perchProceduralTilt_{0.0};
    Published<Size> perchProceduralOffset_{Size{0, 0}};
    Published<PetCursorGaze> petGaze_{PetCursorGaze{}};
    Published<bool> settleSquash_{false};
    Published<bool> crouchPrep_{false};

    // furniture
    Published<MacPropSelection> props_{MacPropSelection::defaultSelection()};
    Published<double> furnitureNormalizedX_{kDefaultFurnitureX};
    Published<MacPropPosition2D> furniturePosition2D_{MacPropPosition2D{}};

    // switches, speech, overlays, wand
    Published<bool> flowWindowMotionEnabled_{true};
    Published<bool> isPassThroughModeEnabled_{false};
    Published<std::optional<std::string>> spokenLine_{std::nullopt};
    Published<bool> spokenLineIsSleepy_{false};
    Published<double> spokenLineOpacity_{1.0};
    Published<std::optional<std::string>> hoveredTreeCardControlID_{std::nullopt};
    Published<bool> isHoveringAwayNote_{false};
    Published<bool> isManuallyHidden_{false};
    Published<bool> manualOverrideFullscreen_{false};
    Published<bool> isFeedingSnack_{false};
    Published<bool> isWaitingIncomingBeat_{false};
    Published<bool> showPawLandingMarks_{false};
    Published<Point> pawLandingPoint_{Point{}};
    Published<bool> pawLandingFromBottom_{false};
    Published<bool> isShowingTreeCard_{false};
    Published<double> hysteresisRemainingSeconds_{0.0};
    Published<std::optional<double>> manualWandUntil_{std::nullopt};
    Published<Point> wandWindowPoint_{Point{960, 540}};
    Published<double> wandSwayAngle_{0.0};
    Published<std::int64_t> dragResetToken_{0};
    Published<std::optional<DynamicContactShadow::Sample>> smoothedContactShadow_{std::nullopt};
    Published<std::uint64_t> revision_{0};
    Published<double> directAudioSwayTiltDegrees_{0.0};
};

}  // namespace nappaw
