/*
 * Turns a layer tree or a widget into a QImage and sorts its pixels into coarse colour classes, so
 * tests can say what is seen at a point without relying on exact blending. Both renderers start
 * from a fully transparent image, so alpha tells drawn pixels from untouched ones. twoTone and the
 * colour constants supply contents whose place and orientation can be recognised afterwards.
 */
#pragma once
// Renders layer trees and widgets into images and reads their pixels back.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/LayerImage.hpp"
#include "stage/view/LayerTreePainter.hpp"

namespace nappaw::testing {

inline QImage renderTree(const Layer& root, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLayerTree(painter, root);
    painter.end();
    return image;
}

inline QImage renderWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which could otherwise fill the
    // untouched pixels and make them look drawn.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// An opaque picture whose left half is `left` and right half `right` (premultiplied).
inline LayerImage twoTone(int width, int height, BgraPixel left, BgraPixel right) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer halving gives the middle column of an odd width to the right: a width of 5
            // splits into 2 and 3.
            const BgraPixel p = x < width / 2 ? left : right;
            const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
            bytes[i] = p.b;
            bytes[i + 1] = p.g;
            bytes[i + 2] = p.r;
            bytes[i + 3] = p.a;
        }
    return LayerImage::fromPixels(width, height, static_cast<std::size_t>(width) * 4, std::move(bytes));
}

// BgraPixel lists blue first, so full red is the third value.
inline constexpr BgraPixel kRed{0, 0, 255, 255};
inline constexpr BgraPixel kBlue{255, 0, 0, 255};
inline constexpr BgraPixel kGreen{0, 255, 0, 255};

// Colour class of a rendered pixel, for readable expectations.
enum class Tone { clear, red, blue, green, other };

inline Tone toneAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    // Alpha is tested first, so colour left in a nearly transparent pixel does not count.
    if (qAlpha(p) < 20) return Tone::clear;
    if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) return Tone::red;
    if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60) return Tone::blue;
    if (qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60) return Tone::green;
    return Tone::other;
}

inline const char* toneName(Tone t) {
    switch (t) {
        case Tone::clear: return "clear";
        case Tone::red: return "red";
        case Tone::blue: return "blue";
        case Tone::green: return "green";
        case Tone::other: return "other";
    }
    return "?";
}

}  // namespace nappaw::testing

namespace nappaw::testing {

// Alpha must exceed 20 to count, so a pixel at exactly 20 is left out here although toneAt does
// not call it clear.
inline int paintedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 20) ++n;
    return n;
}

}  // namespace nappaw::testing
