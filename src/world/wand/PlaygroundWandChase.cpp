// The wand chase's pure rules: when the pointer is a wand, which art is drawn, the geometry
// of each surface and the perch scores.
#include "world/wand/PlaygroundWandChase.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {
// The floor line never rises above this y, however small the canvas (points).
constexpr double kChaseMinFloorLineY = 120;
constexpr double kChaseFloorInsetPt = 14;
// A standing pet's position lies this many bodies above its surface line.
constexpr double kChaseStandLiftBodies = 0.44;
// The pet keeps this many bodies from the canvas edges on the floor.
constexpr double kChaseEdgeBodies = 0.48;
// Window tops: the left margin (0.6 S + 92), the right margin (0.45 S, at least 42), and the
// shortest stretch worth walking on (0.65 S).
constexpr double kChaseWindowLeftBodies = 0.6;
constexpr double kChaseWindowLeftPt = 92;
constexpr double kChaseWindowRightBodies = 0.45;
constexpr double kChaseWindowRightMinPt = 42;
constexpr double kChaseWindowWalkBodies = 0.65;
// A pet standing at a point keeps this many bodies from the canvas or window edges.
constexpr double kChaseStandEdgeBodies = 0.46;
// Anchors: the right margin and the slack beyond the left margin a window needs (points).
constexpr double kAnchorRightMarginPt = 48;
// Usable windows and spaces (points).
constexpr double kAnchorMinSpacePt = 100;
constexpr double kAnchorMinWidthPt = 220;
constexpr double kAnchorMinHeightPt = 120;
constexpr double kAnchorMinTopPt = 18;
constexpr double kAnchorBottomSlackPt = 28;
// Perch scores (bodies).
constexpr double kPerchMinHeightBodies = -0.25;
constexpr double kPerchMaxHeightBodies = 2.35;
constexpr double kPerchMaxAsideBodies = 1.45;
constexpr double kPerchIdealHeightBodies = 0.9;
constexpr double kPerchAsideWeight = 0.8;
constexpr double kPerchWalkWeight = 0.15;
// The lily egg's stage at which the cat grass is earned, and its range.
constexpr std::int64_t kLilyClaimedStage = 4;
}  // namespace

bool decideWandActive(const WandActivityFacts& f) {
    if (!f.petOnThisComputer) return false;
    if (f.playgroundHidden) return false;
    if (f.screenAsleepOrLocked) return false;
    if (f.payloadOrStretchPrep) return false;
    if (f.scruffHeld) return false;
    if (f.manualWandRunning) return true;
    if (!f.modifierHeld) return false;
    // A chase never stops because the pointer left the pet's screen.
    if (f.chasing) return true;
    if (f.screenCount <= 1) return true;
    return f.pointerOnPetScreen;
}

std::string wandToyStyleID(std::string_view selectedWandID, std::optional<std::int64_t> lilyStage) {
    if (selectedWandID == "catgrass" || selectedWandID == "furn.mac.catgrass") {
        const std::int64_t stage = std::clamp<std::int64_t>(lilyStage.value_or(0), 0, kLilyClaimedStage);
        if (stage != kLilyClaimedStage) return std::string(kDefaultWandStyleID);
    }
    return std::string(selectedWandID);
}

std::optional<MacWandStyle> pickWandStyle(const std::vector<MacWandStyle>& styles, std::string_view id) {
    for (const auto& s : styles)
        if (s.style.id == id) return s;
    for (const auto& s : styles)
        if (s.style.id == kDefaultWandStyleID) return s;
    if (!styles.empty()) return styles.front();
    return std::nullopt;
}

WandSurfaceFrame wandSurfaceFrame(const PlaygroundWandSurface& surface, const WandGeometryInputs& in) {
    const double S = in.body;
    const double W = in.canvas.width;
    const double H = in.canvas.height;
    const double edge = kChaseEdgeBodies * S;
    const double rightLimit = std::max(edge, W - edge);
    const auto perch = [&](Point p) {
        return WandSurfaceFrame{.standY = p.y,
                                .lineY = p.y + kChaseStandLiftBodies * S,
                                .minX = p.x,
                                .maxX = p.x,
                                .canWalk = false};
    };
    switch (surface.kind) {
        case PlaygroundWandSurface::Kind::floor: {
            const double line = std::max(H - kChaseFloorInsetPt, kChaseMinFloorLineY);
            return {.standY = line - kChaseStandLiftBodies * S,
                    .lineY = line,
                    .minX = edge,
                    .maxX = rightLimit,
                    .canWalk = true};
        }
        case PlaygroundWandSurface::Kind::treeTop: return perch(in.homeSpot);
        case PlaygroundWandSurface::Kind::treeMid: return perch(in.midPerch);
        case PlaygroundWandSurface::Kind::window: {
            const Rect r = surface.anchor.windowRect;
            WandSurfaceFrame f{.standY = r.minY() - kChaseStandLiftBodies * S, .lineY = r.minY()};
            const double left = std::max(r.minX() + kChaseWindowLeftBodies * S + kChaseWindowLeftPt, edge);
            const double right =
                std::min(rightLimit, r.maxX() - std::max(kChaseWindowRightBodies * S, kChaseWindowRightMinPt));
            if (left <= right) {
                f.minX = left;
                f.maxX = right;
                f.canWalk = right - left >= kChaseWindowWalkBodies * S;
            } else {
                const double lo = kChaseStandEdgeBodies * S;
                const double x = std::clamp(r.minX() + surface.anchor.anchorOffsetX, lo, std::max(lo, W - lo));
                f.minX = f.maxX = x;
                f.canWalk = false;
            }
            return f;
        }
    }
    return {};
}

void clampAnchorOffset(WindowPerchAnchor& anchor, double petSizePt) {
    const double margin = kChaseWindowLeftBodies * petSizePt + kChaseWindowLeftPt;
    const double width = anchor.windowRect.width();
    if (width < margin + kAnchorRightMarginPt) return;
    anchor.anchorOffsetX = std::clamp(anchor.anchorOffsetX, margin, width - kAnchorRightMarginPt);
}

bool isAnchorUsable(const WindowPerchAnchor& anchor, double petSizePt, double spaceWidth, double spaceHeight) {
    if (!(spaceWidth > kAnchorMinSpacePt && spaceHeight > kAnchorMinSpacePt)) return false;
    const Rect r = anchor.windowRect;
    if (r.width() < kAnchorMinWidthPt || r.height() < kAnchorMinHeightPt) return false;
    const double x = r.minX() + anchor.anchorOffsetX;
    const double inset = kChaseStandEdgeBodies * petSizePt;
    if (x < inset || x > spaceWidth - inset) return false;
    return r.minY() >= kAnchorMinTopPt && r.minY() <= spaceHeight - kAnchorBottomSlackPt;
}

Point anchorStandPoint(const WindowPerchAnchor& anchor, double petSizePt) {
    const Rect r = anchor.windowRect;
    const double inset = kChaseStandEdgeBodies * petSizePt;
    const double lo = r.minX() + inset;
    const double hi = std::max(lo, r.maxX() - inset);
    return {std::clamp(r.minX() + anchor.anchorOffsetX, lo, hi), r.minY() - kChaseStandLiftBodies * petSizePt};
}

bool wandPerchQualifies(double heightAbove, double dx, double body) {
    return heightAbove >= kPerchMinHeightBodies * body && heightAbove <= kPerchMaxHeightBodies * body &&
           dx <= kPerchMaxAsideBodies * body;
}

double wandPerchScore(double heightAbove, double dx, double takeoffX, double petX, double body) {
    return std::abs(heightAbove - kPerchIdealHeightBodies * body) + kPerchAsideWeight * dx +
           kPerchWalkWeight * std::abs(takeoffX - petX);
}

}  // namespace nappaw
