#pragma once
// The note the pet leaves on the desktop while it is away: the bundle's handwritten paper
// when it has one, else the drawn away note. Under the pointer, when a click would do
// something, it lifts a little (tilted about its top-leading corner and raised), unless
// Reduce Motion is on. The caller decides where it goes and runs the click.
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>
#include <string>

class QPainter;

namespace nappaw {

class ArtImageLibrary;

struct PlaygroundPaperNote {
    static constexpr const char* kImageName = "MacPaperNoteHandwritten";
    static constexpr double kImageMaxWidth = 140;
    static constexpr double kLiftTiltDegrees = 1.7;
    static constexpr double kLiftRisePt = 2;
    static constexpr double kHitCornerRadius = 6;

    std::string text{};
    std::optional<std::string> actionText{};
    bool actionUnderlined = false;
    bool isHovered = false;
    // A click does something (calls the pet over); without it the note is inert.
    bool hasTap = false;
    bool reduceMotion = false;
    const ArtImageLibrary* images = nullptr;
    // How far lifted it is drawn while the lift springs (0 flat, 1 lifted); none: as `lifted()`.
    std::optional<double> liftShown{};

    bool lifted() const { return isHovered && hasTap && !reduceMotion; }
    double liftProgress() const { return liftShown.value_or(lifted() ? 1.0 : 0.0); }
    bool usesHandwrittenImage() const;
    QSizeF size() const;
    // The lift as drawn now, in the note's own frame (identity while flat).
    QTransform liftTransform(const QRectF& frame) const;
    void paint(QPainter& painter, const QRectF& frame) const;
    QString accessibilityLabel() const;
    QString accessibilityHint() const;
    friend bool operator==(const PlaygroundPaperNote&, const PlaygroundPaperNote&) = default;
};

}  // namespace nappaw
