#pragma once
// The cat tree the cat rests on, the still "MacCatTreeCutout": two sisal posts, a middle
// platform, a top platform with a cushion and a base. It is drawn in points of the frame
// the desktop shows it in (184 × 340, y down, bottom-aligned) and written at twice that
// size for HiDPI screens. Its platforms lie where the app puts the cat's home spot and
// middle perch, so the cat lands on them.
#include <QImage>
#include <QPointF>

class QPainter;

namespace artgen::tree {

inline constexpr const char* kStillName = "MacCatTreeCutout";
inline constexpr double kWidthPt = 184;
inline constexpr double kHeightPt = 340;
inline constexpr int kPixelsPerPt = 2;  // HiDPI screens show two pixels a point
// The pet size the layout numbers below are judged at (the default "petSizePt").
inline constexpr double kPetSizePt = 104;

// A resting spot: the perch point in frame points, and how many pet sizes above it the
// pet's position lies.
struct Perch {
    QPointF point;
    double liftBodies = 0;
};

// The home spot on the top platform and the middle perch (the app's placeholder rows,
// measured from the frame's bottom centre).
Perch homePerch();
Perch midPerch();

// Frame points per rig unit for a cat of kPetSizePt, given the measured sit height.
double pointsPerRigUnit(double sitHeightPx);
// The cat's foot line (its rig origin) while it rests on the perch, in frame points.
QPointF footOn(const Perch& perch);

// Paints the tree in frame points; `outlinePt` matches the cat's outline on screen.
void paint(QPainter& g, double outlinePt);
// The still: kWidthPt × kHeightPt at kPixelsPerPt, transparent around the tree.
QImage render(double sitHeightPx);

}  // namespace artgen::tree
