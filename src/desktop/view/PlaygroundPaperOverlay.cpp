/*
 * Turns the world's state into a plain value with read(), and then draws, measures, hit-tests and
 * reports from that value alone. Painting, area() and controlAt() share the stored frames, so what
 * is clicked matches what was placed. read() leaves the squish map empty;
 * PlaygroundPaperMotion::present fills it and may replace the opacity, the lift and the speech
 * frame before painting. The world is touched again only by report(), which hands it the frames,
 * and perform(), which runs a clicked control.
 */
#include "desktop/view/PlaygroundPaperOverlay.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "desktop/PlaygroundViewNeighbours.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;
using K = PlaygroundActivity::Kind;

// Room around a paper piece for its smoothed edge.
constexpr double kEdgeMarginPt = 2;
// A tilted note reaches this share of its longer side beyond its upright frame.
constexpr double kTiltReachShare = 0.08;
// The spring swings past its end by less than this share of the way.
constexpr double kSpringReach = 1.2;

QRectF centredAt(QPointF centre, QSizeF size) {
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

QPointF qpoint(Point p) { return {p.x, p.y}; }
Rect rect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

std::string PlaygroundPaperOverlay::keyName(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return "Alt";
        case WandModifierKey::control: return "Ctrl";
        case WandModifierKey::command: return "Super";
        case WandModifierKey::shift: return "Shift";
    }
    return "Alt";
}

// With a sink of 4 pt, opacity 1 gives 0, 0.25 gives 3 and 0 gives the full 4; the clamp keeps
// other inputs within that range. read() and PlaygroundPaperMotion must share this formula,
// because the motion subtracts the sink that read() put into the frame before it adds the eased
// one.
double PlaygroundPaperOverlay::sleepySinkPt(bool sleepy, double opacity, bool reduceMotion) {
    return sleepy && !reduceMotion ? (1 - std::clamp(opacity, 0.0, 1.0)) * kSleepySinkPt : 0;
}

std::string PlaygroundPaperOverlay::tutorialText(WandModifierKey key) {
    return Style::filled(localized("按住 %@ 动鼠标，陪我玩。", "首次逗猫棒桌面教程提示，带当前修饰键符号"),
                         {Style::text(keyName(key))})
        .toStdString();
}

PlaygroundPaperOverlay PlaygroundPaperOverlay::read(PlaygroundWorld& world, bool reduceMotion,
                                                    const ArtImageLibrary* images) {
    PlaygroundPaperOverlay out;
    if (world.isPlaygroundHidden()) return out;
    // Read on every published change while the pet moves: only what shows is worked out.
    const bool tutorial = world.tutorialFamily().isShowingWandTutorial().value();
    const bool speech = world.spokenLine().value().has_value();
    // The tests run left to right, so the note is asked about only when neither the tutorial nor a
    // speech line holds the slot. The card is judged separately and can show beside any of them.
    const bool note = !tutorial && !speech && world.paperRectsFamily().showsAwayNote();
    const bool card = world.isShowingTreeCard().value();
    if (!tutorial && !speech && !note && !card) return out;
    const std::string petName = world.presence().petName();
    // Tutorial and speech share this anchor. Only the rect's centre is used; the frame's size
    // comes from the slip's own content.
    const QPointF anchorCentre =
        tutorial || speech ? qpoint(world.paperRectsFamily().tutorialSlipRect().center()) : QPointF();
    // Worked out at the first use and kept for the rest of this read: the note and the card may
    // both need it, and a tutorial or speech without a card needs none.
    std::optional<PlaygroundAwaySummary> summary;
    auto awaySummary = [&]() -> const PlaygroundAwaySummary& {
        if (!summary) summary = world.paperRectsFamily().awaySummary();
        return *summary;
    };

    if (tutorial) {
        out.slip = Slip::tutorial;
        out.slipView = MacPaperSlipContent{.text = tutorialText(world.wandInput().modifierKey().value()),
                                           .speaker = petName,
                                           .sleepy = false,
                                           .dismissible = true};
        out.slipFrame = centredAt(anchorCentre, paperSlipSize(*out.slipView));
    } else if (speech) {
        const auto& line = world.spokenLine().value();
        out.slip = Slip::speech;
        const bool sleepy = world.spokenLineIsSleepy().value();
        out.slipView = MacPaperSlipContent{.text = *line, .speaker = petName, .sleepy = sleepy, .dismissible = false};
        // A plain line ignores the world's opacity and shows in full.
        out.slipOpacity = sleepy ? std::clamp(world.spokenLineOpacity().value(), 0.0, 1.0) : 1.0;
        const double sink = sleepySinkPt(sleepy, out.slipOpacity, reduceMotion);
        // The sink is part of the frame, so area() and paint() follow it without knowing about
        // sleepiness.
        out.slipFrame = centredAt(anchorCentre, paperSlipSize(*out.slipView)).translated(0, sink);
    } else if (note) {
        out.slip = Slip::awayNote;
        const PlaygroundAwaySummary& s = awaySummary();
        // While the pet is on its way, the note loses its underline and its tap together. Without
        // a tap it neither lifts, squishes nor runs a command, though controlAt() still finds it.
        out.note = PlaygroundPaperNote{
            .text = s.paperNoteText,
            .actionText = s.isIncoming ? localized("正往这儿跑…", "手撕纸条底行状态：宠物正在赶回电脑")
                                       : localized("叫 ta 过来", "手撕纸条底行提示：点一下直接把宠物叫到电脑"),
            .actionUnderlined = !s.isIncoming,
            .isHovered = world.isHoveringAwayNote().value(),
            .hasTap = !s.isIncoming,
            .reduceMotion = reduceMotion,
            .images = images};
        // The note must be built first, since its size depends on its text and images. As with the
        // slip, only the centre is taken from the world's rect.
        out.noteFrame = centredAt(qpoint(world.paperRectsFamily().awayNoteRect().center()), out.note->size());
    }

    if (card) {
        const K kind = world.activity().value().kind;
        out.card = PlaygroundTreeCard{
            .petName = petName,
            .furnitureTitle = world.paperRectsFamily().hangTagFurnitureName(),
            .isPetAway = world.presenceFamily().isPetAwayFromDesk(),
            .isPetOnTree = kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost,
            .petSpotLabel = world.paperRectsFamily().hangTagLocationLabel(),
            .awaySummary = awaySummary(),
            .hoveredControlID = world.hoveredTreeCardControlID().value()};
        out.cardFrame = centredAt(qpoint(world.paperRectsFamily().hangTagRect().center()), out.card->size());
    }
    return out;
}

// Starts from a null rect, which united() ignores, so an empty layer gives a null area. For a 100
// × 60 note the reach is 8 for the tilt, 2 for the edge and 2.4 for the rise, plus half the extra
// width of a press, stretched by the spring's swing. Lowering a share could let painted pixels
// fall outside the area.
QRectF PlaygroundPaperOverlay::area() const {
    QRectF out;
    if (slipView) out = out.united(slipFrame.adjusted(-kEdgeMarginPt, -kEdgeMarginPt, kEdgeMarginPt, kEdgeMarginPt));
    if (note) {
        // The spring overshoots the lift a little, and a press widens the note.
        const double reach = kTiltReachShare * std::max(noteFrame.width(), noteFrame.height()) + kEdgeMarginPt +
                             kSpringReach * PlaygroundPaperNote::kLiftRisePt +
                             kSpringReach * (MacSquishPress::kPressedScaleX - 1) * noteFrame.width() / 2;
        out = out.united(noteFrame.adjusted(-reach, -reach, reach, reach));
    }
    if (card) out = out.united(cardFrame.adjusted(-kEdgeMarginPt, -kEdgeMarginPt, kEdgeMarginPt, kEdgeMarginPt));
    return out;
}

void PlaygroundPaperOverlay::paint(QPainter& painter) const {
    // A button with no entry is at rest, so a missing key reads as 0.
    auto pressed = [&](Control control) {
        const auto found = squish.find(control);
        return found == squish.end() ? 0.0 : found->second;
    };
    if (slipView) {
        painter.save();
        // Multiplied, so an opacity the caller has already set on the painter still counts.
        painter.setOpacity(painter.opacity() * slipOpacity);
        const MacPaperSlipLayout layout = layoutPaperSlip(*slipView);
        // The close control's label is its whole click area: it squishes about that bottom.
        paintPaperSlip(painter, slipFrame.topLeft(), *slipView, layout,
                       MacSquishPress::transform(layout.closeHit, pressed(Control::tutorialDismiss)));
        painter.restore();
    }
    if (note) {
        // The lifted note is the label that squishes, about its upright frame's bottom.
        painter.save();
        // Set before the note adds its own lift, so the lift happens inside the squish: the note
        // is tilted first and the tilted picture is then pressed.
        painter.setTransform(MacSquishPress::transform(noteFrame, pressed(Control::awayNote)), true);
        note->paint(painter, noteFrame);
        painter.restore();
    }
    if (card) {
        std::map<std::string, double> controls;
        // Zero is left out, so the card receives only the buttons that are away from rest.
        if (const double p = pressed(Control::cardCall)) controls[PlaygroundTreeCard::kCallID] = p;
        if (const double p = pressed(Control::cardSummon)) controls[PlaygroundTreeCard::kSummonID] = p;
        if (const double p = pressed(Control::cardSwap)) controls[PlaygroundTreeCard::kSwapID] = p;
        card->paint(painter, cardFrame.topLeft(), controls);
    }
}

// PlaygroundPaperMotion starts a spring only where this is true and drops it once this turns
// false, so a button that goes away forgets its press.
bool PlaygroundPaperOverlay::squishes(Control control) const {
    switch (control) {
        case Control::cardCall:
        case Control::cardSummon:
        case Control::cardSwap: return card.has_value();
        case Control::tutorialDismiss: return slip == Slip::tutorial;
        // An inert note is a disabled button: it shows no press.
        case Control::awayNote: return note && note->hasTap;
        case Control::none:
        case Control::tutorialSlip:
        case Control::card: return false;
    }
    return false;
}

// Placed from the same corner that paint() gives the card, so the rects match the drawn controls.
std::map<std::string, QRectF> PlaygroundPaperOverlay::cardControlRects() const {
    if (!card) return {};
    return card->controlRects(cardFrame.topLeft());
}

// Every call passes on the whole state: an absent piece goes out as nullopt, and without a card
// the control map is empty.
void PlaygroundPaperOverlay::report(PlaygroundWorld& world) const {
    world.tutorialFamily().setTutorialSlipRenderedRect(slip == Slip::tutorial ? std::optional(rect(slipFrame)) : std::nullopt);
    world.paperRectsFamily().setAwayNoteRenderedRect(note ? std::optional(rect(noteFrame)) : std::nullopt);
    world.paperRectsFamily().setTreeCardRenderedRect(card ? std::optional(rect(cardFrame)) : std::nullopt);
    std::map<std::string, Rect> controls;
    for (const auto& [id, r] : cardControlRects()) controls[id] = rect(r);
    world.paperRectsFamily().setTreeCardControlRects(std::move(controls));
}

// The order decides overlaps: card before tutorial before note, and within a piece its controls
// before its body. Were the body tested first, it would swallow the presses meant for the buttons
// on it.
PlaygroundPaperOverlay::Control PlaygroundPaperOverlay::controlAt(QPointF point) const {
    // The card lies over the slip slot.
    if (card) {
        for (const auto& [id, r] : cardControlRects()) {
            if (!r.contains(point)) continue;
            if (id == PlaygroundTreeCard::kCallID) return Control::cardCall;
            if (id == PlaygroundTreeCard::kSummonID) return Control::cardSummon;
            // Any id other than call and summon counts as swap, so a new card control needs its
            // own test above this line.
            return Control::cardSwap;
        }
        if (Style::roundedRect(cardFrame, PlaygroundTreeCard::kCornerRadius).contains(point)) return Control::card;
    }
    if (slip == Slip::tutorial && slipView) {
        // The close rect is optional; without one the press falls through to the slip's body.
        if (const auto dismiss = paperSlipCloseHitRect(*slipView, slipFrame); dismiss && dismiss->contains(point)) {
            return Control::tutorialDismiss;
        }
        if (Style::roundedRect(slipFrame, PaperSlipMetrics::kCornerRadius).contains(point)) return Control::tutorialSlip;
    }
    if (note) {
        // Tested upright and lifted as drawn, inside its rounded corners.
        const QPointF local = note->liftTransform(noteFrame).inverted().map(point);
        // The pointer has been carried back through the lift, so testing it against the upright
        // shape equals testing the tilted one. The lift is only a turn and a shift and can always
        // be inverted.
        if (Style::roundedRect(noteFrame, PlaygroundPaperNote::kHitCornerRadius).contains(local)) {
            return Control::awayNote;
        }
    }
    return Control::none;
}

// Trusts the control it is given and does no hit test.
void PlaygroundPaperOverlay::perform(Control control, PlaygroundWorld& world,
                                     PlaygroundViewNeighbours& neighbours) const {
    switch (control) {
        case Control::none:
        case Control::tutorialSlip:
        case Control::card: return;
        case Control::tutorialDismiss: world.tutorialFamily().hideTutorialTip(); return;
        case Control::awayNote:
            // While the pet runs back the note only says so.
            if (note && note->hasTap) world.commandsFamily().callPetOver();
            return;
        case Control::cardCall: world.commandsFamily().callPetOver(); return;
        case Control::cardSummon: world.commandsFamily().returnToTree(); return;
        case Control::cardSwap:
            // In bench mode the card stays open and the den is not shown.
            if (world.isBenchMode()) return;
            world.commandsFamily().closeTreeCard();
            neighbours.showDen(MacDenCategory::today);
            return;
    }
}

// The squish map, the opacity and the note's shown lift take part, so two moments of one animation
// compare unequal even when the world has not changed.
bool operator==(const PlaygroundPaperOverlay& a, const PlaygroundPaperOverlay& b) {
    return a.slip == b.slip && a.slipView == b.slipView && a.slipFrame == b.slipFrame &&
           a.slipOpacity == b.slipOpacity && a.note == b.note && a.noteFrame == b.noteFrame && a.card == b.card &&
           a.cardFrame == b.cardFrame && a.squish == b.squish;
}

}  // namespace nappaw
