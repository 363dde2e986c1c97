#pragma once
// The playground's topmost paper layer: one slip slot (the first-time wand tutorial, else
// the pet's speech line, else the note it left while away) and, while it is open, the card
// on the cat tree. What shows, and where, is read from the world; the tutorial slip, the
// away note and the card report where they were drawn, so the click-through panel lets
// clicks through everywhere else (the speech slip takes no clicks).
#include <QPointF>
#include <QRectF>
#include <QString>

#include <map>
#include <optional>
#include <string>

#include "paper/view/MacPaperSlip.hpp"
#include "desktop/view/PlaygroundPaperNote.hpp"
#include "desktop/view/PlaygroundTreeCard.hpp"
#include "world/WandInputMonitor.hpp"

class QPainter;

namespace nappaw {

class ArtImageLibrary;
class PlaygroundViewNeighbours;
class PlaygroundWorld;

struct PlaygroundPaperOverlay {
    // How far a sleepy line sinks as it fades.
    static constexpr double kSleepySinkPt = 4;
    // A sleepy line fades in and out over this long (eased in and out).
    static constexpr double kSleepyFadeSeconds = 0.48;

    enum class Slip { none, tutorial, speech, awayNote };
    // What a press on the layer lands on.
    enum class Control { none, tutorialDismiss, tutorialSlip, awayNote, cardCall, cardSummon, cardSwap, card };

    Slip slip = Slip::none;
    std::optional<MacPaperSlipContent> slipView;  // tutorial or speech
    QRectF slipFrame;
    double slipOpacity = 1;
    std::optional<PlaygroundPaperNote> note;
    QRectF noteFrame;
    std::optional<PlaygroundTreeCard> card;
    QRectF cardFrame;
    // How far each pressed button is squished now (only those not at rest).
    std::map<Control, double> squish;

    // Everything the layer shows now.
    static PlaygroundPaperOverlay read(PlaygroundWorld& world, bool reduceMotion, const ArtImageLibrary* images);
    // The tutorial's text with the name of the wand's key on this desktop.
    static std::string tutorialText(WandModifierKey key);
    // The key as this desktop names it ("Alt", "Ctrl", "Super", "Shift").
    static std::string keyName(WandModifierKey key);
    // How far a speech line is drawn below its place: a sleepy one sinks as it fades.
    static double sleepySinkPt(bool sleepy, double opacity, bool reduceMotion);

    bool isEmpty() const { return slip == Slip::none && !card; }
    // What the layer may paint (lifts and tilts included), playground points.
    QRectF area() const;
    void paint(QPainter& painter) const;
    // Where the tutorial slip, the away note and the card were drawn, and the card's controls.
    void report(PlaygroundWorld& world) const;
    std::map<std::string, QRectF> cardControlRects() const;

    Control controlAt(QPointF point) const;
    // The buttons that squish while pressed: the card's, the tutorial's close and a note that
    // does something.
    bool squishes(Control control) const;
    // Runs a clicked control (a press and a release on it); an inert note does nothing.
    void perform(Control control, PlaygroundWorld& world, PlaygroundViewNeighbours& neighbours) const;

    friend bool operator==(const PlaygroundPaperOverlay& a, const PlaygroundPaperOverlay& b);
};

}  // namespace nappaw
