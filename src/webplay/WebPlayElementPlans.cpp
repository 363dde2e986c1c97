/*
 * Turns one page snapshot into a finished plan for a single play that is tied to a page element,
 * or into nothing when the page does not suit it. Each builder filters the snapshot first, then
 * picks a target, and only then asks the variant picker. The order matters because the picker
 * remembers what it hands out: a builder that returns nothing has neither drawn a random number
 * nor used up a variant. Sizes and distances are mostly multiples of the pet's size, and y grows
 * downwards, so a larger bottom is lower on the page. Fields a builder leaves alone, such as the
 * hold time of a corner rub, keep the defaults of the plan fields.
 */
#include "webplay/WebPlayElementPlans.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RandomSource.hpp"
#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {

namespace {

using webplan::isUsable;

// A click this recent and near may startle the pet.
constexpr double kStartleClickSeconds = 1.2;
// A click within this margin of a button or link counts as a click on it.
constexpr double kStartleHitMarginPt = 12;
constexpr double kStartleSpotWidthPt = 48;
constexpr double kStartleSpotHeightPt = 24;
// The user counts as reading (not typing) a video this long after the last key.
constexpr double kWatchQuietTypingSeconds = 10;
// A watch lasts a random time between these two bounds; they are fixed here and not tunable
// through the config.
constexpr double kWatchLeastHoldSeconds = 14;
constexpr double kWatchMostHoldSeconds = 36;
// Upper bounds on the drawn stare, so these two quick plays start sooner: a drawn 1.2 s becomes
// 0.75 s before a pounce and 0.6 s before tab hopping.
constexpr double kPounceMostStareSeconds = 0.75;
constexpr double kTabsMostStareSeconds = 0.6;
// At most this many tabs are hopped before the target.
constexpr std::size_t kTabsMostHopsBefore = 4;
// A page with this many content elements is not blank.
constexpr std::size_t kBlankWaitMostElements = 2;
// Beyond this many pet sizes the pointer is not near the link.
constexpr double kLinkTeaseCursorBodies = 1.4;

// Copies the usable elements that pass `fits`, in page order. Callers keep references or pointers
// into the returned vector, so it must stay alive and unchanged until the plan is filled.
template <class Fits>
std::vector<WebElementRect> elementCandidates(const WebPageSnapshot& s, Fits fits) {
    std::vector<WebElementRect> out;
    for (const auto& e : s.elements) {
        if (isUsable(e, s) && fits(e)) out.push_back(e);
    }
    return out;
}

// Starts a plan with the parts the builders share. Builders that need another stare or glance
// overwrite it afterwards, so this has to come before their own assignments.
WebPlayPlanFields elementPlanOf(WebPlayKind kind, WebPlayVariant variant, WebPlayPlanDraws draws) {
    WebPlayPlanFields f;
    f.kind = kind;
    f.variant = variant;
    f.stareSeconds = draws.stareSeconds;
    f.glanceAtUserAfter = draws.glanceAtUserAfter;
    return f;
}

// Picks the variant and records it as the last one of its kind. Call it once per plan, after the
// last check that can still reject the play.
WebPlayVariant pickVariantFor(WebPlayKind kind, const WebPageSnapshot& s, WebPlayVariantPicker& picker, RandomSource& random) {
    return picker.pick(kind, s.secondsSinceUserInput, random);
}

WebGeoPoint centerBottomOf(const WebElementRect& e) { return {e.centerX(), e.bottom}; }

// Limits for standing beside a picture, as multiples of the pet's size. The two callers fill it by
// position, so reordering the fields would silently swap their numbers.
struct BesidePictureRule {
    double leastWidthBodies;
    double leastHeightBodies;
    double leftSideFromBodies;  // the pet takes the left corner this far from the viewport's left
    double distanceBodies;      // from the picture's side
};

// Corner rub and image sniff: beside a picture's lower corner, facing it.
std::optional<WebPlayPlan> buildBesidePicturePlan(WebPlayKind kind, const BesidePictureRule& side, const WebPageSnapshot& s,
                                                  WebPlayVariantPicker& picker, RandomSource& random,
                                                  WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    const auto pictures = elementCandidates(s, [&](const WebElementRect& e) {
        return e.kind == WebElementKind::image && e.width() >= side.leastWidthBodies * ps &&
               e.height() >= side.leastHeightBodies * ps;
    });
    if (pictures.empty()) return std::nullopt;
    // Distance is measured to the middle of the lower edge, since the pet stands at the picture's
    // foot and not at its centre.
    const WebElementRect& picture = webplan::nearest(std::span<const WebElementRect>(pictures), s.petFoot, centerBottomOf);
    auto f = elementPlanOf(kind, pickVariantFor(kind, s, picker, random), draws);
    // The left corner is preferred, and the right one is taken when the left margin is too narrow.
    // With a pet of 100, a needed margin of 0.55 and a distance of 0.24, a picture starting 300
    // from the viewport's left puts the feet at 276, facing right; one starting 40 from it sends
    // the pet to 24 past the right edge, facing left.
    if (picture.left - s.viewportLeft >= side.leftSideFromBodies * ps) {
        f.perchFoot = {picture.left - side.distanceBodies * ps, picture.bottom};
        f.facingLeft = false;
    } else {
        f.perchFoot = {picture.right + side.distanceBodies * ps, picture.bottom};
        f.facingLeft = true;
    }
    f.targetRect = picture;
    return WebPlayPlan(std::move(f));
}

}  // namespace

const WebElementRect& WebElementTargetPicker::pickNapImage(std::span<const WebElementRect> pictures,
                                                           RandomSource& random) {
    const bool anyHint = std::any_of(pictures.begin(), pictures.end(),
                                     [](const WebElementRect& e) { return e.brightnessHint.has_value(); });
    if (!anyHint) return pictures[webplan::drawIndex(random, pictures.size())];
    // Bright pictures are cosier: a black one weighs 0.25, a white one 2.
    const auto weight = [](const WebElementRect& e) {
        // A picture without a hint counts as medium bright and weighs 0.25 + 1.75 * 0.25 = 0.6875.
        const double b = e.brightnessHint.value_or(0.5);
        return 0.25 + 1.75 * b * b;
    };
    double total = 0;
    for (const auto& e : pictures) total += weight(e);
    // Walks along the weights until the draw is used up, so a picture's chance is its share of the
    // total. For a black and a white picture the total is 2.25; a draw of 1.0 leaves 0.75 after
    // the black one and falls below 0 at the white one, which is chosen.
    double r = random.uniform(0, total);
    for (const auto& e : pictures) {
        r -= weight(e);
        if (r <= 0) return e;
    }
    // Reached only when rounding leaves a tiny rest above 0 after the last subtraction.
    return pictures.back();
}

std::optional<WebPlayPlan> buildImageNapPlan(const WebPageSnapshot& s, const WebPlayConfig& config,
                                             WebPlayVariantPicker& picker, RandomSource& random,
                                             WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    // The picture must be at least one and a half pets wide and one pet high, so that the pet fits
    // on it lying down.
    const auto pictures = elementCandidates(s, [&](const WebElementRect& e) {
        return e.kind == WebElementKind::image && e.width() >= 1.5 * ps && e.height() >= ps;
    });
    if (pictures.empty()) return std::nullopt;
    const WebElementRect picture = WebElementTargetPicker::pickNapImage(pictures, random);
    // The variant is needed before the position, because peeking and lying use different heights.
    // The random draws run in the order picture, variant, nap length; changing it changes the
    // outcome for the same random sequence.
    auto f = elementPlanOf(WebPlayKind::imagenap, pickVariantFor(WebPlayKind::imagenap, s, picker, random), draws);
    // The pet lies low on the picture; peeking over the edge, lower still.
    const bool peek = f.variant == WebPlayVariant::imageNapPeekEdge;
    // For a pet of 100 and a picture from y 100 to 300, lying gives min(286, 224) = 224 and
    // peeking min(290, 270) = 270.
    const double k = peek ? 0.1 : 0.14;
    const double share = peek ? 0.85 : 0.62;
    f.perchFoot = {picture.centerX(),
                   std::min(picture.bottom - k * ps, picture.top + share * std::max(picture.height(), 0.0))};
    f.holdSeconds = webplan::drawClosed(random, config.imageNapMinSeconds, config.imageNapMaxSeconds);
    f.targetRect = picture;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildWatchPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                          WebPlayVariantPicker& picker, RandomSource& random, WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    // With screen capture the video must be seen moving; without it, only when the user
    // is not typing (then they are probably watching).
    if (!s.hasVisualSlicePermission && !(s.secondsSinceTyping >= kWatchQuietTypingSeconds)) return std::nullopt;
    // The movement hint is demanded only when screen capture is permitted; without permission,
    // size and kind are enough.
    const auto videos = elementCandidates(s, [&](const WebElementRect& e) {
        return e.kind == WebElementKind::video && e.width() >= 1.35 * ps && e.height() >= 0.85 * ps &&
               (!s.hasVisualSlicePermission || e.isAnimatingHint);
    });
    if (videos.empty()) return std::nullopt;
    // Takes the video with the largest area. The strict comparison keeps the earlier one when two
    // are equally large.
    const WebElementRect* video = &videos.front();
    const auto area = [](const WebElementRect& e) { return std::max(e.width(), 0.0) * std::max(e.height(), 0.0); };
    for (const auto& e : videos) {
        if (area(e) > area(*video)) video = &e;
    }

    WebGeoPoint foot;
    bool facingLeft = false;
    // Tries three places in turn. With 0.42 of a pet free underneath, the pet sits below the
    // video, a little left of its centre and half a pet inside the viewport: a video from x 400 to
    // 1000 gives 700 - 96 = 604. The limit of 6 above the viewport's bottom matters for small
    // pets: at size 50 with a gap of 21, the feet land 15 below the video instead of 16. Otherwise
    // the pet goes to the left side if there is room, else to the right, and turns towards the
    // video.
    if (s.viewportBottom - video->bottom >= 0.42 * ps) {
        foot = {std::max(s.viewportLeft + 0.5 * ps, std::min(video->centerX() - 0.16 * video->width(),
                                                             s.viewportRight - 0.5 * ps)),
                std::min(video->bottom + 0.32 * ps, s.viewportBottom - 6)};
    } else if (video->left - s.viewportLeft >= 0.9 * ps) {
        foot = {video->left - 0.45 * ps, video->bottom};
    } else {
        foot = {std::min(video->right + 0.45 * ps, s.viewportRight - 0.45 * ps), video->bottom};
        facingLeft = true;
    }
    auto f = elementPlanOf(WebPlayKind::watch, pickVariantFor(WebPlayKind::watch, s, picker, random), draws);
    f.holdSeconds = webplan::drawClosed(random, kWatchLeastHoldSeconds, kWatchMostHoldSeconds);
    f.perchFoot = foot;
    f.facingLeft = facingLeft;
    f.targetRect = *video;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildPouncePlan(const WebPageSnapshot& s, const WebPlayConfig& config,
                                           WebPlayVariantPicker& picker, RandomSource& random, WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    if (!s.selectionRect) return std::nullopt;
    const WebElementRect& selection = *s.selectionRect;
    // Skips slivers such as a selected letter or an empty selection. The negated comparisons, here
    // and in the other early exits, also reject NaN, which a plain less-than test would let
    // through.
    if (!isUsable(selection, s) || !(selection.width() >= 0.22 * ps) || !(selection.height() >= 8)) return std::nullopt;
    if (!(s.selectionStableSeconds >= config.pounceHoldSeconds)) return std::nullopt;

    auto f = elementPlanOf(WebPlayKind::pounce, pickVariantFor(WebPlayKind::pounce, s, picker, random), draws);
    // `cx` stays the selection's centre while `x` becomes the landing spot. With a pet of 100 at x
    // 600 and a selection centred at 400, a miss lands at 400 - 55 = 345, past the selection as
    // seen from the start.
    const double cx = selection.centerX();
    double x = cx;
    if (f.variant == WebPlayVariant::pounceMissGroom) {
        // A miss overshoots to the far side of the selection.
        x = cx < s.petFoot.x ? cx - 0.55 * ps : cx + 0.55 * ps;
        f.holdSeconds = 4;
    } else {
        f.holdSeconds = 12;
    }
    // Keeps the landing spot 0.45 of a pet inside the viewport. In a viewport too narrow for both
    // margins, the left one wins.
    x = std::max(std::min(x, s.viewportRight - 0.45 * ps), s.viewportLeft + 0.45 * ps);
    f.perchFoot = {x, selection.bottom};
    // Facing follows the selection's centre and not the shifted landing spot, so the pet looks
    // along its jump.
    f.facingLeft = cx < s.petFoot.x;
    f.stareSeconds = std::min(draws.stareSeconds, kPounceMostStareSeconds);
    f.targetRect = selection;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildTabsPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                         WebPlayVariantPicker& picker, RandomSource& random, WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    // The height limits keep out thin strips and anything too tall to be a tab beside the pet.
    auto tabs = elementCandidates(s, [&](const WebElementRect& e) {
        return (e.kind == WebElementKind::tab || e.kind == WebElementKind::activeTab) && e.width() >= 32 &&
               e.height() >= 16 && e.height() <= 0.75 * ps;
    });
    if (tabs.size() < 2) return std::nullopt;
    // Sorting comes before the grouping, so the indices in `row` also run from left to right; the
    // hop path below relies on this.
    sortLeftToRight(tabs);

    // The tab bar: the largest set of tabs level with one of them (the first found wins).
    std::vector<std::size_t> row;
    // Each tab in turn serves as the reference height, and tabs are compared with it, not with one
    // another. With a pet of 100 and centres at y 20, 50 and 80, the middle tab gathers all three
    // (30 is within 35), while the outer ones gather two each.
    for (const auto& g : tabs) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (std::abs(tabs[i].centerY() - g.centerY()) <= 0.35 * ps) members.push_back(i);
        }
        if (members.size() > row.size()) row = std::move(members);
    }
    if (row.size() < 2) return std::nullopt;

    // The target is the leftmost active tab in the row, or the rightmost tab when none is active.
    const std::size_t last = row.size() - 1;
    std::size_t a = last;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (tabs[row[i]].kind == WebElementKind::activeTab) {
            a = i;
            break;
        }
    }
    const auto tabAt = [&](std::size_t i) -> const WebElementRect& { return tabs[row[i]]; };
    std::vector<WebElementRect> path;
    bool facingLeft = false;
    // The pet enters from the end of the row nearer to its feet, the left one on a tie, and hops
    // towards the target over at most four tabs. With the target at index 6, entering from the
    // left gives 2, 3, 4, 5, 6.
    if (std::abs(tabAt(0).centerX() - s.petFoot.x) <= std::abs(tabAt(last).centerX() - s.petFoot.x)) {
        for (std::size_t i = a >= kTabsMostHopsBefore ? a - kTabsMostHopsBefore : 0; i <= a; ++i) path.push_back(tabAt(i));
    } else if (a < last) {
        // Counts down without the unsigned index wrapping inside the loop, because the test
        // compares before it decrements. With the target at 2 and the last tab at 5, it starts
        // from 6 and visits 5, 4, 3, 2.
        for (std::size_t i = std::min(a + kTabsMostHopsBefore, last) + 1; i-- > a;) path.push_back(tabAt(i));
        facingLeft = true;
    } else {
        path.push_back(tabAt(a));
    }
    // A hop needs two stops. When the target is the end where the pet enters, a neighbour is put
    // before it: the left one, or tab 1 if the target is tab 0.
    if (path.size() < 2) {
        path = a > 0 ? std::vector<WebElementRect>{tabAt(a - 1), tabAt(a)} : std::vector<WebElementRect>{tabAt(1), tabAt(0)};
        facingLeft = false;
    }

    auto f = elementPlanOf(WebPlayKind::tabs, pickVariantFor(WebPlayKind::tabs, s, picker, random), draws);
    // The target and the perch are read from the path's last tab, so both must be set before the
    // path is moved into the plan.
    f.targetRect = path.back();
    f.perchFoot = {path.back().centerX(), path.back().bottom};
    f.facingLeft = facingLeft;
    f.hopWaypoints = std::move(path);
    f.stareSeconds = std::min(draws.stareSeconds, kTabsMostStareSeconds);
    f.holdSeconds = 8;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildStartlePlan(const WebPageSnapshot& s, const WebPlayConfig& config,
                                            WebPlayVariantPicker& picker, RandomSource& random) {
    const double ps = s.petSize;
    // Needs a click that is both recent and close to the feet; with the default radius of 2 and a
    // pet of 100, it may be up to 200 away.
    if (!s.lastClickPoint || !(s.secondsSinceLastClick <= kStartleClickSeconds)) return std::nullopt;
    const WebGeoPoint click = *s.lastClickPoint;
    if (!(s.petFoot.distance(click) <= config.startleRadiusBodies * ps)) return std::nullopt;

    std::optional<WebElementRect> target;
    // The first match in page order is taken, not the closest one. Without a match a small box
    // centred on the click takes its place, so the plan has a target either way.
    for (const auto& e : s.elements) {
        if ((e.kind == WebElementKind::button || e.kind == WebElementKind::link) && isUsable(e, s) &&
            click.x >= e.left - kStartleHitMarginPt && click.x <= e.right + kStartleHitMarginPt &&
            click.y >= e.top - kStartleHitMarginPt && click.y <= e.bottom + kStartleHitMarginPt) {
            target = e;
            break;
        }
    }
    if (!target) {
        target = webplan::madeUp(click.x - kStartleSpotWidthPt / 2, click.y - kStartleSpotHeightPt / 2,
                                 click.x + kStartleSpotWidthPt / 2, click.y + kStartleSpotHeightPt / 2,
                                 WebElementKind::button);
    }
    // No draws are passed in, as a startle has to be immediate: the stare is set to 0, and the
    // glance back depends on the variant alone.
    auto f = elementPlanOf(WebPlayKind::startle, pickVariantFor(WebPlayKind::startle, s, picker, random), {});
    f.targetRect = *target;
    f.perchFoot = s.petFoot;  // the pet jumps where it stands
    f.facingLeft = target->centerX() < s.petFoot.x;
    f.stareSeconds = 0;
    f.glanceAtUserAfter = f.variant == WebPlayVariant::startleGlanceBack;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildBlankWaitPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                              WebPlayVariantPicker& picker, RandomSource& random) {
    const double ps = s.petSize;
    // Counts usable elements other than tabs and scroll bar thumbs. Two are still accepted; the
    // third ends the search and rejects the page.
    std::size_t content = 0;
    for (const auto& e : s.elements) {
        if (e.kind == WebElementKind::tab || e.kind == WebElementKind::activeTab ||
            e.kind == WebElementKind::scrollbarThumb || !isUsable(e, s)) {
            continue;
        }
        if (++content > kBlankWaitMostElements) return std::nullopt;
    }
    // The pet waits in the middle, 62 % of the way down: y 496 in a viewport from 0 to 800. There
    // is no real element to aim at, so the target is a made-up box, 1.6 pets wide and 0.8 high,
    // that rests on this point.
    const double cx = (s.viewportLeft + s.viewportRight) / 2;
    const double y = s.viewportTop + 0.62 * std::max(s.viewportBottom - s.viewportTop, 0.0);
    auto f = elementPlanOf(WebPlayKind::blankwait, pickVariantFor(WebPlayKind::blankwait, s, picker, random), {});
    f.targetRect = webplan::madeUp(cx - 0.8 * ps, y - 0.8 * ps, cx + 0.8 * ps, y, WebElementKind::paragraphGap);
    f.perchFoot = {cx, y};
    f.facingLeft = false;
    f.stareSeconds = 0.5;
    f.glanceAtUserAfter = true;
    f.holdSeconds = 18;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildInputWatchPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                               WebPlayVariantPicker& picker, RandomSource& random,
                                               WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    // Keeps this play from starting while the snapshot reports that the other typing watch is
    // active.
    if (s.bodyTypingWatchActive) return std::nullopt;
    // The field must start at least 0.75 of a pet below the viewport's top, because the pet
    // perches on its upper edge and needs the room above.
    const auto boxes = elementCandidates(s, [&](const WebElementRect& e) {
        return e.kind == WebElementKind::inputBox && e.width() >= 0.95 * ps && e.height() >= 16 &&
               e.height() <= 0.78 * ps && e.top >= s.viewportTop + 0.75 * ps;
    });
    if (boxes.empty()) return std::nullopt;
    // Nearness is measured to the middle of the upper edge, the same point where the pet will
    // perch.
    const WebElementRect& box = webplan::nearest(std::span<const WebElementRect>(boxes), s.petFoot,
                                                 [](const WebElementRect& e) { return WebGeoPoint{e.centerX(), e.top}; });
    auto f = elementPlanOf(WebPlayKind::inputwatch, pickVariantFor(WebPlayKind::inputwatch, s, picker, random), draws);
    f.targetRect = box;
    f.perchFoot = {box.centerX(), box.top};  // on the field's upper edge
    f.facingLeft = false;
    f.glanceAtUserAfter = false;
    f.holdSeconds = 16;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildCornerRubPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                              WebPlayVariantPicker& picker, RandomSource& random,
                                              WebPlayPlanDraws draws) {
    // Takes pictures from 0.85 by 0.75 pets and stands close, 0.24 of a pet from the side, as the
    // rub needs contact.
    return buildBesidePicturePlan(WebPlayKind::cornerrub, {0.85, 0.75, 0.55, 0.24}, s, picker, random, draws);
}

std::optional<WebPlayPlan> buildImageSniffPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                               WebPlayVariantPicker& picker, RandomSource& random,
                                               WebPlayPlanDraws draws) {
    // Accepts slightly smaller pictures than the corner rub and keeps more distance: 34 instead of
    // 24 for a pet of 100.
    return buildBesidePicturePlan(WebPlayKind::imagesniff, {0.8, 0.7, 0.65, 0.34}, s, picker, random, draws);
}

std::optional<WebPlayPlan> buildLinkTeasePlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                              WebPlayVariantPicker& picker, RandomSource& random,
                                              WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    const auto links = elementCandidates(s, [&](const WebElementRect& e) {
        return (e.kind == WebElementKind::button || e.kind == WebElementKind::link) && e.width() >= 24 &&
               e.height() >= 12 && e.height() <= 0.65 * ps;
    });
    if (links.empty()) return std::nullopt;
    const WebElementRect* target = nullptr;
    // A known pointer decides alone: the link nearest to it must have its centre within 1.4 pets,
    // or there is no play, even if another link lies at the pet's feet. The pet's own position
    // counts only when there is no pointer.
    if (s.cursorPoint) {
        const auto center = [](const WebElementRect& e) { return WebGeoPoint{e.centerX(), e.centerY()}; };
        target = &webplan::nearest(std::span<const WebElementRect>(links), *s.cursorPoint, center);
        if (!(s.cursorPoint->distance(center(*target)) <= kLinkTeaseCursorBodies * ps)) return std::nullopt;
    } else {
        target = &webplan::nearest(std::span<const WebElementRect>(links), s.petFoot, centerBottomOf);
    }
    // The pet stands left of the link and faces right, but at least 0.45 of a pet inside the
    // viewport. For a pet of 100 and a link 50 from the viewport's left, 50 - 34 = 16 is raised to
    // 45.
    auto f = elementPlanOf(WebPlayKind::linktease, pickVariantFor(WebPlayKind::linktease, s, picker, random), draws);
    f.targetRect = *target;
    f.perchFoot = {std::max(s.viewportLeft + 0.45 * ps, target->left - 0.34 * ps), target->bottom};
    f.facingLeft = false;
    return WebPlayPlan(std::move(f));
}

std::optional<WebPlayPlan> buildScrollTrackPlan(const WebPageSnapshot& s, const WebPlayConfig& /*config*/,
                                                WebPlayVariantPicker& picker, RandomSource& random,
                                                WebPlayPlanDraws draws) {
    const double ps = s.petSize;
    // The first usable thumb in page order is taken; size and orientation play no part.
    const auto it = std::find_if(s.elements.begin(), s.elements.end(), [&](const WebElementRect& e) {
        return e.kind == WebElementKind::scrollbarThumb && isUsable(e, s);
    });
    if (it == s.elements.end()) return std::nullopt;
    const WebElementRect& thumb = *it;
    // For a pet of 100 in a viewport from y 0 to 800, a thumb centred at 20 gives 45, raised to 80
    // so that the pet's body stays in view; one centred at 790 gives 815, lowered to 790.
    auto f = elementPlanOf(WebPlayKind::scrolltrack, pickVariantFor(WebPlayKind::scrolltrack, s, picker, random), draws);
    // Beside the thumb and level with it, kept inside the viewport.
    f.perchFoot = {std::max(s.viewportLeft + 0.5 * ps, thumb.left - 0.45 * ps),
                   std::min(std::max(s.viewportTop + 0.8 * ps, thumb.centerY() + 0.25 * ps), s.viewportBottom - 10)};
    f.facingLeft = false;
    f.holdSeconds = 10;
    f.targetRect = thumb;
    return WebPlayPlan(std::move(f));
}

}  // namespace nappaw
