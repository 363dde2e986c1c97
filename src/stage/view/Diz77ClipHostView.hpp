#pragma once
// The widget the clip stage draws into: it lends its layer to the stage as the host layer,
// tells the stage its size, and clips the pet to the opening of a prop it sits in. Its
// builder, Diz77ClipStageView, creates, updates and takes it down for the playground's
// root view. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Geometry.hpp"
#include "stage/view/LayerHostWidget.hpp"
#include "props/MacPropEnclosureClip.hpp"

namespace nappaw {

class Diz77ClipStage;

class Diz77ClipHostView final : public LayerHostWidget {
public:
    explicit Diz77ClipHostView(QWidget* parent = nullptr);
    ~Diz77ClipHostView() override;

    // Called at every layout with the view's layer and bounds.
    std::function<void(const std::shared_ptr<Layer>&, Rect)> onLayout;
    // Called once when the builder takes the view down.
    std::function<void(const std::shared_ptr<Layer>&)> onDismantle;
    // The prop opening the pet is drawn inside, if any, and the root view's counter that
    // changes when its geometry must be applied again.
    std::optional<MacPropEnclosureClip> enclosureClip;
    std::int64_t enclosureSyncKey = 0;

    // Sets or clears the layer mask for `enclosureClip` when anything it depends on changed:
    // the clip, the sync key, own bounds, the window's bounds, or the view's place in it.
    void applyEnclosureClip();
    // Gives the stage this view's layer when own bounds or the pet size changed.
    void attachStageIfNeeded(Diz77ClipStage& stage, double petSize);
    // Asks for a layout on the next turn of the event loop (coalesced).
    void setNeedsLayout();
    // Lays out now: the stage's layers are placed again and the mask is checked.
    void layoutNow();

    const std::optional<MacPropEnclosureClip>& lastAppliedEnclosureClip() const { return lastAppliedEnclosureClip_; }
    std::optional<std::int64_t> lastAppliedSyncKey() const { return lastAppliedSyncKey_; }
    Rect lastAppliedBounds() const { return lastAppliedBounds_; }
    Rect lastAppliedRootBounds() const { return lastAppliedRootBounds_; }
    Rect lastAttachedBounds() const { return lastAttachedBounds_; }
    double lastAttachedPetSize() const { return lastAttachedPetSize_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // A new window always applies the mask again.
    void didMoveToWindow();
    Rect ownBounds() const;

    std::optional<MacPropEnclosureClip> lastAppliedEnclosureClip_;
    std::optional<std::int64_t> lastAppliedSyncKey_;
    Rect lastAppliedBounds_;
    Rect lastAppliedRootBounds_;
    Point lastAppliedProbe0_;
    Point lastAppliedProbeX_;
    Rect lastAttachedBounds_;
    double lastAttachedPetSize_ = 0;
    bool layoutPending_ = false;
};

// Builds the host view for the playground's root view: the world's stage, the pet size in
// points, and the current prop enclosure with its sync key.
struct Diz77ClipStageView {
    std::shared_ptr<Diz77ClipStage> stage;
    double petSize = 0;
    std::optional<MacPropEnclosureClip> enclosureClip;
    std::int64_t enclosureSyncKey = 0;

    // A new host view, owned by `parent` (Qt ownership).
    Diz77ClipHostView* makeView(QWidget* parent) const;
    // Takes in new values: the stage is attached again when size or pet size changed, and
    // the mask follows the enclosure.
    void updateView(Diz77ClipHostView& view) const;
    // Detaches the stage (which stops it, unless a newer host view has taken over). The
    // caller deletes the view afterwards.
    static void dismantleView(Diz77ClipHostView& view);
};

}  // namespace nappaw
