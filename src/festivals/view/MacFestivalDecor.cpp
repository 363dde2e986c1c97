/*
 * Computes where the festival decor stands from the season, the phase and the window and folder
 * rectangles, and paints it in a back and a front layer. The placement functions only return
 * descriptions; paintFestivalPicture() draws one, through the sprite cache when it is given one
 * and the picture hangs straight. festivalMovingRects() repeats the painters' tests of visibility,
 * phase, reduced motion and flurry to list what moves, and festivalRepaintRegion() joins the lists
 * of two frames into one region. A test changed in a painter therefore has to change in
 * festivalMovingRects() as well.
 */
#include "festivals/view/MacFestivalDecor.hpp"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>

#include "festivals/MacFestivalOverlayState.hpp"
#include "festivals/view/FestivalSprites.hpp"
#include "paper/MacType.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGold(255, 213, 140);
const QColor kCoral(255, 164, 142);

constexpr double kFloorInset = 14;  // the floor line above the canvas's bottom edge

QRectF centred(double cx, double cy, double w, double h) { return {cx - w / 2, cy - h / 2, w, h}; }

// The tighter side sets the scale: a 200 by 100 image in a 96 by 132 frame is scaled by 0.48 to 96
// by 48, with 42 left free above and below. An image or frame without area gives an empty
// rectangle, which paintFestivalPicture() skips.
QRectF fittedIn(const QImage& image, const QRectF& frame) {
    if (image.width() <= 0 || image.height() <= 0 || frame.isEmpty()) return {};
    const double scale = std::min(frame.width() / image.width(), frame.height() / image.height());
    const double w = image.width() * scale, h = image.height() * scale;
    return centred(frame.center().x(), frame.center().y(), w, h);
}

// An unset lookup counts as having no picture, and paintFestivalPicture() draws nothing for null.
const QImage* lookUp(const FestivalPictureLookup& pictures, std::string_view name) {
    return pictures ? pictures(name) : nullptr;
}

// The diamond 福 card on a folder: an upside-down gold 福 on a coral tile, turned 45°.
void paintFuCard(QPainter& painter, QPointF centre) {
    painter.save();
    painter.translate(centre);
    painter.rotate(45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCoral);
    painter.drawRoundedRect(QRectF(-10, -10, 20, 20), 4, 4);
    // The box is centred on the origin, so the half turn leaves it in place and only upends the
    // character.
    painter.rotate(180);
    painter.setFont(paperQFont(paperFont(PaperTextStyle::caption2, PaperFontWeight::black)));
    painter.setPen(kGold);
    painter.drawText(QRectF(-10, -10, 20, 20), Qt::AlignCenter, QString::fromUtf8("福"));
    painter.restore();
}

void paintBackSnow(QPainter& painter, const FestivalPhysicsSimulator& snow, bool christmas,
                   FestivalSpriteCache& sprites) {
    // Without any flurry the flakes keep 0.35 of their opacity: a Christmas flake at depth 0.5
    // goes from about 0.16 at intensity 0 to 0.47 at intensity 1.
    const double e = 0.35 + 0.65 * snow.flurryIntensity;
    for (const FestivalSnowFlake& flake : snow.flakes) {
        if (flake.isForeground) continue;
        const double opacity = christmas ? (0.24 + 0.46 * flake.depth) * e : (0.18 + 0.34 * flake.depth) * e;
        sprites.drawSnow(painter, FestivalSpriteCache::Shape::flake, christmas ? kWhite : kGold,
                         QPointF(flake.x, flake.y), flake.radius, opacity);
    }
}

// Shared by the front painter and festivalMovingRects(), so both agree on whether front flakes
// count. At exactly the threshold none are drawn.
bool drawsFrontFlakes(const MacFestivalOverlayState& overlay) {
    return festivalDrawsChristmas(overlay.effectiveSeason()) &&
           overlay.simulator().flurryIntensity > kFestivalFrontFlakeFlurry;
}

// The window's ornament as the back layer hangs it now, if it does.
std::optional<FestivalDecorPicture> hungOrnament(const MacFestivalOverlayState& overlay) {
    const std::optional<Rect>& window = overlay.activeWindowTopRect().value();
    if (!window) return std::nullopt;
    // Takes the same values as the call in paintFestivalBackground(), so the area to repaint fits
    // the ornament painted.
    return festivalOrnament(overlay.effectiveSeason(), overlay.effectivePhase(), *window,
                            overlay.simulator().ornamentAngleDeg, overlay.activeWindowTitleHeight().value());
}

}  // namespace

// Any season other than christmas gets the second set of pictures, gold back snow and no front
// flakes.
bool festivalDrawsChristmas(FestivalSeason season) { return season == FestivalSeason::christmas; }

std::vector<FestivalDecorPicture> festivalFloorProps(FestivalSeason season, FestivalWarmupPhase phase,
                                                     QSizeF canvas) {
    if (phase == FestivalWarmupPhase::bareTeaser) return {};
    // The frames below end 3 to 5 points under this line: on a canvas 900 high the floor is at 886
    // and the tree's frame ends at 890.
    const double floor = canvas.height() - kFloorInset;
    if (festivalDrawsChristmas(season)) {
        const std::string_view gift = phase == FestivalWarmupPhase::liveFestival ? "MacPropXmasGiftOpen"
                                                                                 : "MacPropXmasGiftClosed";
        return {{"MacPropXmasTree", centred(92, floor - 62, 96, 132)}, {gift, centred(164, floor - 36, 78, 78)}};
    }
    return {{"MacPropCnyGiftOpen", centred(102, floor - 42, 92, 92)},
            {"MacPropCnyTangerine", centred(168, floor - 24, 58, 58)}};
}

std::optional<FestivalDecorPicture> festivalSnowLedge(FestivalSeason season, const Rect& window,
                                                      double titleHeightPt) {
    if (!festivalDrawsChristmas(season)) return std::nullopt;
    const double controls = kFestivalTitleControlsPerTitleHeight * std::max(titleHeightPt, 0.0);
    // Keeps clear of the title's controls on both sides, and of 8 points at each end when those
    // are smaller. With 70 points of controls a 400-point window leaves 260 before the cap; a
    // 120-point window leaves -20, clamped to 0, and such an empty frame is not painted.
    const double width = std::clamp(std::min(window.size.width - 16, window.size.width - 2 * controls), 0.0,
                                    kFestivalLedgeMaxWidth);
    const double midX = window.origin.x + window.size.width / 2;
    // The final false has the art stretched over the frame and not fitted in proportion, so one
    // picture serves ledges of different widths.
    return FestivalDecorPicture{"MacPropXmasSnowLedge", centred(midX, window.origin.y - 6, width, 26), false};
}

std::optional<FestivalDecorPicture> festivalOrnament(FestivalSeason season, FestivalWarmupPhase phase,
                                                     const Rect& window, double angleDeg, double titleHeightPt) {
    if (phase != FestivalWarmupPhase::interactiveProps && phase != FestivalWarmupPhase::liveFestival) {
        return std::nullopt;
    }
    const bool christmas = festivalDrawsChristmas(season);
    const double w = christmas ? 40 : 38;
    const double h = christmas ? 94 : 122;
    const double maxX = window.origin.x + window.size.width;
    double centreX = maxX - 24;
    const double controls = kFestivalTitleControlsPerTitleHeight * std::max(titleHeightPt, 0.0);
    if (controls > 0) {
        // Where the title's middle ends; a window too narrow for that gets its middle.
        const double middleRight = maxX - controls - w / 2;
        const double middleLeft = window.origin.x + controls + w / 2;
        // For a 40-point stocking and 70 points of controls, a window from 0 to 400 gives
        // middleRight 310, which wins over the usual 376. In a window 150 wide middleRight is 60
        // and middleLeft 90, so the ornament goes to the midpoint, 75.
        centreX = std::min(centreX, middleRight >= middleLeft ? middleRight : window.midX());
    }
    // The frame's top lies 4 points above the window's top edge; the middle of that top is the
    // point the ornament swings about.
    return FestivalDecorPicture{christmas ? "MacPropXmasStocking" : "MacPropCnyLantern",
                                centred(centreX, window.origin.y + h / 2 - 4, w, h), true, angleDeg};
}

FestivalDecorPicture festivalFolderDrift(const Rect& folder) {
    // The minimum takes over for folders narrower than about 48 points: one of 40 gets a drift of
    // 44, reaching 2 points past each side.
    const double width = std::max(0.92 * folder.size.width, 44.0);
    return {"MacPropXmasSnowLedge", centred(folder.origin.x + folder.size.width / 2, folder.origin.y + 4, width, 18)};
}

QPointF festivalFolderCardCentre(const Rect& folder) {
    return {folder.origin.x + folder.size.width / 2, folder.origin.y + 12};
}

void paintFestivalPicture(QPainter& painter, const FestivalDecorPicture& decor, const QImage* image,
                          FestivalSpriteCache* sprites) {
    if (!image || image->isNull() || decor.frame.isEmpty()) return;
    const QRectF target = decor.fitted ? fittedIn(*image, decor.frame) : decor.frame;
    if (target.isEmpty()) return;
    // A swinging ornament is drawn from the art itself: each frame turns it anew.
    if (sprites && decor.angleDeg == 0) {
        sprites->drawPicture(painter, *image, target);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (decor.angleDeg != 0) {
        // The pivot comes from the frame and not from the fitted target, because
        // festivalMovingRects() has no image at hand and must turn the ornament about the same
        // point.
        const QPointF pivot(decor.frame.center().x(), decor.frame.top());
        painter.translate(pivot);
        painter.rotate(decor.angleDeg);
        painter.translate(-pivot);
    }
    painter.drawImage(target, *image);
    painter.restore();
}

std::vector<QRect> festivalMovingRects(const MacFestivalOverlayState& overlay, bool reduceMotion) {
    if (!overlay.isVisible() || overlay.effectivePhase() == FestivalWarmupPhase::bareTeaser) return {};
    // Filled in a fixed order, flakes, then clumps, then the ornament, because
    // festivalRepaintRegion() pairs the entries of two frames by index.
    std::vector<QRect> rects;
    if (!reduceMotion) {
        const FestivalPhysicsSimulator& snow = overlay.simulator();
        const bool front = drawsFrontFlakes(overlay);
        for (const FestivalSnowFlake& flake : snow.flakes) {
            if (flake.isForeground && !front) continue;
            rects.push_back(FestivalSpriteCache::snowBounds(FestivalSpriteCache::Shape::flake,
                                                            QPointF(flake.x, flake.y), flake.radius));
        }
        for (const FestivalSnowClump& clump : snow.clumps) {
            rects.push_back(FestivalSpriteCache::snowBounds(FestivalSpriteCache::Shape::clump,
                                                            QPointF(clump.x, clump.y), clump.radius));
        }
    }
    // Stands outside the reduce-motion test because paintFestivalBackground() hangs the ornament
    // in either case.
    if (const auto ornament = hungOrnament(overlay); ornament && ornament->angleDeg != 0) {
        // The turned frame's bounds and the upright frame, so the frame it comes to rest in
        // is repainted too; a point to spare for the smoothed edges.
        const QPointF pivot(ornament->frame.center().x(), ornament->frame.top());
        QTransform turn;
        turn.translate(pivot.x(), pivot.y());
        turn.rotate(ornament->angleDeg);
        turn.translate(-pivot.x(), -pivot.y());
        const QRectF swept = turn.mapRect(ornament->frame).united(ornament->frame);
        rects.push_back(swept.adjusted(-1, -1, 1, 1).toAlignedRect());
    }
    return rects;
}

QRegion festivalRepaintRegion(const std::vector<QRect>& was, const std::vector<QRect>& now) {
    // A flake moves a point or two a frame: its old and new rectangles overlap, and one
    // rectangle around both costs less to repaint than the two in a region.
    struct Span {
        int top, bottom, left, right;  // bottom and right exclusive
    };
    std::vector<Span> spans;
    spans.reserve(was.size() + now.size());
    const auto add = [&spans](const QRect& r) {
        if (r.isEmpty()) return;
        // QRect's own right() and bottom() name the last pixel inside, so the exclusive ends are
        // worked out from the size.
        spans.push_back({r.top(), r.top() + r.height(), r.left(), r.left() + r.width()});
    };
    // Entries match by index only while the lists are equally long; otherwise nothing is paired
    // and the last two loops add each rectangle by itself. A mismatched pair still has both its
    // rectangles covered, so pairing affects the cost and not the coverage.
    const std::size_t paired = was.size() == now.size() ? now.size() : 0;
    for (std::size_t i = 0; i < paired; ++i) {
        // Rectangles that lie apart are added separately, as one around both would take in
        // everything between them.
        if (was[i].intersects(now[i])) {
            add(was[i].united(now[i]));
        } else {
            add(was[i]);
            add(now[i]);
        }
    }
    for (std::size_t i = paired; i < was.size(); ++i) add(was[i]);
    for (std::size_t i = paired; i < now.size(); ++i) add(now[i]);
    if (spans.empty()) return {};

    // The region's own banded form, built in one sweep down the rows instead of through a
    // region union per rectangle: a band between each two edges, its runs merged where they
    // meet, and a band that repeats the one right above it joined to it.
    std::vector<int> edges;
    edges.reserve(spans.size() * 2);
    for (const Span& s : spans) {
        edges.push_back(s.top);
        edges.push_back(s.bottom);
    }
    // Once sorted and freed of repeats, neighbouring edges bound bands of rows within which the
    // set of covering spans cannot change.
    std::ranges::sort(edges);
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::ranges::sort(spans, {}, &Span::top);

    // Two 10 by 10 rectangles at (0, 0) and (5, 5) come out as three: rows 0 to 5 with columns 0
    // to 10, rows 5 to 10 with columns 0 to 15, and rows 10 to 15 with columns 5 to 15.
    std::vector<QRect> rects;
    // These point into `spans`, which must not grow or be reordered after the sort above.
    std::vector<const Span*> active;
    std::vector<std::pair<int, int>> runs, previous;
    int previousTop = 0, previousBottom = 0;
    std::size_t next = 0;
    const auto flushBand = [&] {
        for (const auto& [left, right] : previous)
            rects.emplace_back(left, previousTop, right - left, previousBottom - previousTop);
    };
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const int top = edges[e];
        const int bottom = edges[e + 1];
        // Spans that end at this edge leave before those that start at it enter. Every span's top
        // is itself an edge, so none can begin in the middle of a band.
        std::erase_if(active, [top](const Span* s) { return s->bottom <= top; });
        while (next < spans.size() && spans[next].top <= top) active.push_back(&spans[next++]);
        runs.clear();
        for (const Span* s : active) runs.emplace_back(s->left, s->right);
        std::ranges::sort(runs);
        // Merges in place, with `kept` as the write position, which never overtakes the reading.
        // Runs 0 to 10, 8 to 15, 15 to 20 and 30 to 40 become 0 to 20 and 30 to 40; touching runs
        // join because the ends are exclusive.
        std::size_t kept = 0;
        for (const auto& run : runs) {
            if (kept > 0 && run.first <= runs[kept - 1].second) {
                runs[kept - 1].second = std::max(runs[kept - 1].second, run.second);
            } else {
                runs[kept++] = run;
            }
        }
        runs.resize(kept);
        // The band is held back and lengthened while the next one has the same runs, so a tall
        // rectangle is not cut at edges belonging to others elsewhere.
        if (!previous.empty() && previousBottom == top && runs == previous) {
            previousBottom = bottom;
            continue;
        }
        // Rows that nothing covers give a band without runs: it ends the previous band here and
        // adds no rectangle of its own.
        flushBand();
        previous.swap(runs);
        previousTop = top;
        previousBottom = bottom;
    }
    // The last band is still held back when the sweep ends.
    flushBand();
    QRegion region;
    // setRects() relies on its input being ordered by top and then left, without overlaps, and
    // with equal heights among rectangles sharing a top. The sorted, merged bands meet this;
    // rectangles appended in another way might not.
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

void paintFestivalBackground(QPainter& painter, const MacFestivalOverlayState& overlay, QSizeF canvas,
                             bool reduceMotion, const FestivalPictureLookup& pictures, FestivalSpriteCache& sprites) {
    if (!overlay.isVisible()) return;
    const FestivalWarmupPhase phase = overlay.effectivePhase();
    if (phase == FestivalWarmupPhase::bareTeaser) return;
    const FestivalSeason season = overlay.effectiveSeason();
    const bool christmas = festivalDrawsChristmas(season);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Painted first, so that the folder decorations, floor props and window pieces cover the snow.
    if (!reduceMotion) paintBackSnow(painter, overlay.simulator(), christmas, sprites);

    const std::vector<Rect>& folders = overlay.desktopFolderRects().value();
    // Folders past the limit stay bare, in the order the overlay lists them.
    const std::size_t folderCount = std::min<std::size_t>(folders.size(), kMaxFestivalFolderDecorations);
    for (std::size_t i = 0; i < folderCount; ++i) {
        if (christmas) {
            const FestivalDecorPicture drift = festivalFolderDrift(folders[i]);
            paintFestivalPicture(painter, drift, lookUp(pictures, drift.picture), &sprites);
        } else {
            paintFuCard(painter, festivalFolderCardCentre(folders[i]));
        }
    }

    for (const FestivalDecorPicture& prop : festivalFloorProps(season, phase, canvas)) {
        paintFestivalPicture(painter, prop, lookUp(pictures, prop.picture), &sprites);
    }

    if (const std::optional<Rect>& window = overlay.activeWindowTopRect().value()) {
        const double titleHeight = overlay.activeWindowTitleHeight().value();
        // The ledge comes before the ornament, so the ornament hangs in front of the snow.
        if (auto ledge = festivalSnowLedge(season, *window, titleHeight)) {
            paintFestivalPicture(painter, *ledge, lookUp(pictures, ledge->picture), &sprites);
        }
        if (auto ornament =
                festivalOrnament(season, phase, *window, overlay.simulator().ornamentAngleDeg, titleHeight)) {
            paintFestivalPicture(painter, *ornament, lookUp(pictures, ornament->picture), &sprites);
        }
    }
    painter.restore();
}

void paintFestivalForeground(QPainter& painter, const MacFestivalOverlayState& overlay, bool reduceMotion,
                             FestivalSpriteCache& sprites) {
    if (!overlay.isVisible() || reduceMotion || overlay.effectivePhase() == FestivalWarmupPhase::bareTeaser) return;
    const FestivalPhysicsSimulator& snow = overlay.simulator();
    if (drawsFrontFlakes(overlay)) {
        const double opacity = 0.75 * snow.flurryIntensity;
        for (const FestivalSnowFlake& flake : snow.flakes) {
            if (flake.isForeground) {
                sprites.drawSnow(painter, FestivalSpriteCache::Shape::flake, kWhite, QPointF(flake.x, flake.y),
                                 flake.radius, opacity);
            }
        }
    }
    // Clumps depend on neither season nor flurry and are white throughout. They stay opaque until
    // life falls below 0.8 and then fade: a life of 0.4 gives 0.5, and at 0 drawSnow() paints
    // nothing.
    for (const FestivalSnowClump& clump : snow.clumps) {
        sprites.drawSnow(painter, FestivalSpriteCache::Shape::clump, kWhite, QPointF(clump.x, clump.y), clump.radius,
                         std::min(1.0, 1.25 * clump.life));
    }
}

}  // namespace nappaw
