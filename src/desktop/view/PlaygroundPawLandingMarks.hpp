#pragma once
// The pair of paw prints drawn where the pet landed after a jump: side by side when it
// jumped up from below, turned to the side it faces after a sideways leap.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

class QPainter;

namespace nappaw {

class ArtImageLibrary;

struct PlaygroundPawLandingMarks {
    static constexpr const char* kImageName = "GlassPawPrint";
    static constexpr double kPrintSide = 24;
    static constexpr double kImageOpacity = 0.62;
    static constexpr double kDrawnOpacity = 0.42;
    static constexpr double kSpacing = 16;
    static constexpr double kSideAngleDegrees = 82;
    static constexpr double kSpreadDegrees = 8;
    static constexpr double kSpreadShiftPt = 4;

    bool fromBottom = false;
    bool facingLeft = false;
    const ArtImageLibrary* images = nullptr;

    double baseAngleDegrees() const;
    // The two prints' rotations (degrees) and vertical shifts (points, down positive).
    std::array<double, 2> printAngles() const;
    std::array<double, 2> printShifts() const { return {kSpreadShiftPt, -kSpreadShiftPt}; }
    // The prints' centres around the marks' centre.
    std::array<QPointF, 2> printCenters(QPointF center) const;
    QSizeF size() const;
    // Centred at `center`.
    void paint(QPainter& painter, QPointF center) const;
    // Where the prints may draw around `center` (their turns included).
    QRectF bounds(QPointF center) const;
    friend bool operator==(const PlaygroundPawLandingMarks&, const PlaygroundPawLandingMarks&) = default;
};

}  // namespace nappaw
