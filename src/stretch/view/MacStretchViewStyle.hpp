#pragma once
// The stretch window's colours and fonts. Its buttons are the paper kit's.
#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

namespace nappaw::MacStretchStyle {

// sRGB, opaque.
inline QColor ink() { return {28, 23, 20}; }          // count, unit, line; the mat shadow at 0.14
inline QColor softInk() { return {92, 74, 58}; }      // the hint
inline QColor paper() { return {221, 205, 193}; }     // the window under the paper image
inline QColor cardMint() { return {168, 224, 192}; }  // the card while the goal flashes
inline QColor cardPink() { return {255, 201, 211}; }  // the card otherwise
inline constexpr double kMatShadowOpacity = 0.14;

// Text sizes in points, the desktop's defaults for these styles.
inline constexpr double kBodyPt = 13;
inline constexpr double kSubheadlinePt = 11;

QString text(std::string_view utf8);

// The Chinese face at a pixel size and weight; Black asks for the heaviest face installed.
QFont font(double pixelSize, QFont::Weight weight);

}  // namespace nappaw::MacStretchStyle
