#pragma once
// Flow clips: the prerecorded window clips (windows/MacFlowClipCatalog.hpp). The catalog the
// app installs once (none installed: no flow clips, every window motion uses the pet's own
// clips), the clip whose movie the overlay shows now as the overlay reports it, which clip
// matches the live state, the window it is aligned to, whether its movie on screen stands for
// the pet, the cat tree's front rim drawn over a pet resting at home, and the stage's own hang
// clips (windows/Diz77HangClipSteps.hpp) that take precedence when they can play. It reaches
// the world only through WorldHub.
//
// Who calls it: the window plays (the hang, the climb and the ledge kick ask for clips and
// their lengths), the falls (the hang-drop steps), the world's gates, the clip direction and
// the contact shadow (a live clip or a covering overlay) through WorldHub's flowClipsFamily;
// the app installs the catalog, the flow clip layer and the root view read and report the
// overlay through the world's accessor. Main actor only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "clips/Diz77PostureClips.hpp"

namespace nappaw {

class WorldHub;
class MacFlowClipCatalog;

class FlowClips {
public:
    explicit FlowClips(WorldHub& hub);
    ~FlowClips();
    FlowClips(const FlowClips&) = delete;
    FlowClips& operator=(const FlowClips&) = delete;

    // ---- the catalog and the overlay ----
    void installFlowClips(std::shared_ptr<const MacFlowClipCatalog> catalog);
    const MacFlowClipCatalog& flowClips() const;
    const Published<std::optional<std::string>>& flowOverlayReadyClipID() const { return flowOverlayReadyClipID_; }
    void setFlowOverlayReadyClipID(std::optional<std::string> clipID);

    // ---- the clip that matches the live state ----
    // The window a flow clip is aligned to; none when no flow clip may show.
    std::optional<Rect> flowWindowRect() const;
    // The flow clip that matches the live state and whose movie exists.
    std::optional<std::string> liveFlowClipID() const;
    // The flow clip on screen stands for the pet now (the pet is drawn nearly transparent).
    bool isFlowOverlayCovering() const;
    // The root view's name for the same question.
    bool isFlowClimbOverlayReady() const;
    // The cat tree's top rim is drawn in front of the pet resting at home on the tree.
    bool showsTreeTopFrontRim() const;

    // ---- what the window plays and the falls ask ----
    // The pet's own hang clips can show the hang and the climb.
    bool canUseStageHangClips() const;
    // The catalog holds that flow clip and its movie exists.
    bool hasFlowClip(std::string_view clipID) const;
    bool hasWindowHangFlowClip() const;
    // durationSeconds of the first catalog clip with that id; none when the catalog lacks it.
    std::optional<double> flowClipDurationSeconds(std::string_view clipID) const;
    // The stage's hang steps for the clip catalog in use.
    std::optional<Diz77PostureClips::HubTransitionStep> hangLoopStep() const;
    std::optional<Diz77PostureClips::HubTransitionStep> hangClimbStep() const;
    std::vector<Diz77PostureClips::HubTransitionStep> hangDropSteps() const;

private:
    WorldHub& hub_;
    std::shared_ptr<const MacFlowClipCatalog> flowClips_;
    Published<std::optional<std::string>> flowOverlayReadyClipID_{std::nullopt};
};

}  // namespace nappaw
