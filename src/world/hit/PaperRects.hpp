#pragma once
// The paper overlays beside the furniture: where the paper slip, the away note and the hang
// tag (the tree card) go until the root view reports where it drew them, the records of
// those drawn rectangles (with the tree card's controls) that the pointer tests prefer, the
// hang tag's two texts, whether the away note shows and what it says. The family owns the
// drawn rectangles; the slip's drawn rectangle is the wand tutorial's, the pose, the layout
// and the presence it reads stay the world's, reached through WorldHub. Positions are canvas
// points.
//
// Who calls it: the root view's paper overlay (the places, the texts, the summary and the
// drawn rectangles), the hit testing family and touch's hit tests and hover through
// WorldHub's paperRectsFamily, and the world's overlay upkeep (clearing a record once its
// overlay hides). Main actor only.
#include <map>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

class WorldHub;
struct PlaygroundAwaySummary;

class PaperRects {
public:
    // The paper slip above the pet or its tree, the away note beside the home spot, the hang
    // tag beside the tree (points).
    static constexpr Size kPaperSlipSize{304, 68};
    static constexpr Size kAwayNoteSize{158, 66};
    static constexpr double kHangTagWidth = 212;
    static constexpr double kHangTagHeightOnTree = 96;
    static constexpr double kHangTagHeight = 144;

    explicit PaperRects(WorldHub& hub);
    ~PaperRects();
    PaperRects(const PaperRects&) = delete;
    PaperRects& operator=(const PaperRects&) = delete;

    // ---- texts ----
    // The tree card's furniture name and where on this computer the pet is (empty while away).
    std::string hangTagFurnitureName() const;
    std::string hangTagLocationLabel() const;
    // Where the shared pet is, in words (built afresh on every call).
    PlaygroundAwaySummary awaySummary() const;

    // ---- default places ----
    // The paper slip's place until the root view reports where it drew it (304 × 68, above the
    // pet, or above its tree while the pet is elsewhere).
    Rect tutorialSlipRect() const;
    Rect awayNoteRect() const;
    Rect hangTagRect() const;
    // The away note shows: shown playground, pet away, no slip, spoken line or tree card.
    bool showsAwayNote() const;

    // ---- drawn rectangles ----
    // The root view reports where it drew the overlays (the slip through the tutorial's
    // setTutorialSlipRenderedRect): a rectangle of 10 pt or less clears, a move below 0.5 pt
    // is ignored, the away note only while it shows and the tree card only while it is open;
    // a change marks the hit geometry dirty.
    const Published<std::optional<Rect>>& awayNoteRenderedRect() const { return awayNoteRenderedRect_; }
    const Published<std::optional<Rect>>& treeCardRenderedRect() const { return treeCardRenderedRect_; }
    void setAwayNoteRenderedRect(std::optional<Rect> rect);
    void setTreeCardRenderedRect(std::optional<Rect> rect);
    // The tree card's controls by id ("call", "summon", "swap"), kept only while it is open.
    void setTreeCardControlRects(std::map<std::string, Rect> rects);
    const std::map<std::string, Rect>& treeCardControlRects() const { return treeCardControlRects_; }

private:
    WorldHub& hub_;
    Published<std::optional<Rect>> awayNoteRenderedRect_{std::nullopt};
    Published<std::optional<Rect>> treeCardRenderedRect_{std::nullopt};
    std::map<std::string, Rect> treeCardControlRects_;
};

}  // namespace nappaw
