#pragma once
// The paper-and-ink look the playground's paper pieces share: the palette as Qt colours,
// the shared type ladder in canvas points (the panel's points are its pixels), rounded paper
// shapes and wrapped text measured the way it is drawn.
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <initializer_list>
#include <string_view>

#include "desktop/SquishPalette.hpp"

class QPainter;

namespace nappaw::PlaygroundPaperStyle {

// Text styles in points: body, subheadline and footnote.
inline constexpr double kBodyPt = 13;
inline constexpr double kSubheadlinePt = 11;
inline constexpr double kFootnotePt = 10;

QColor color(PaletteColor c, double opacity = 1);
QString text(std::string_view utf8);
// A looked-up text with its "%@" and "%lld" places filled by the values in order; a value is
// copied as it is, never read as a place itself.
QString filled(std::string_view format, std::initializer_list<QString> values);

// The shared fonts: emphasis (body, semibold), label (subheadline, bold; the tree card's
// "strong"), caption (footnote, semibold; the tree card's "small"), body (medium).
QFont font(double pixelSize, QFont::Weight weight);
QFont emphasis();
QFont label();
QFont caption();
QFont body();

// A rounded rectangle; corners no rounder than half the shorter side.
QPainterPath roundedRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// Text wrapped at maxWidth (never truncated): its size, and drawing it into a box of that size.
QSizeF textSize(const QString& text, const QFont& font, double maxWidth);
void drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
              int alignment = 0, bool underline = false);

}  // namespace nappaw::PlaygroundPaperStyle
