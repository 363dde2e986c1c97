/*
 * Measures and paints a small tilted paper note holding a head, an optional rest and an optional
 * action. lines() splits the text, picks fonts and gaps for the scale and measures each piece.
 * size() adds these up with the padding, and paint() walks the same list to place them. Both
 * depend on lines() and paddingFor() giving the same answers, so a change to spacing belongs in
 * those two.
 */
#include "desktop/view/SquishAwayNote.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/SquishPalette.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;
using Scale = SquishAwayNote::Scale;

// Caption 2, the watch's smallest text.
constexpr double kCaption2Pt = 10;

// Space between the paper's edge and the text. The values below are given in this order, so {14,
// 15, 9, 11} is 14 left, 15 right, 9 above and 11 below.
struct Insets {
    double leading, trailing, top, bottom;
};

Insets paddingFor(Scale scale, bool withImage) {
    const bool watch = scale == Scale::watch;
    if (withImage) return watch ? Insets{11, 11, 6, 8} : Insets{14, 15, 9, 11};
    return watch ? Insets{8, 8, 4, 4} : Insets{10, 10, 6, 6};
}

QFont headFont(Scale scale) {
    switch (scale) {
        case Scale::phone: return Style::font(Style::kFootnotePt, QFont::Bold);
        case Scale::mac: return Style::font(Style::kBodyPt, QFont::Bold);
        case Scale::watch: return Style::font(kCaption2Pt, QFont::Bold);
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new Scale is left out.
    return Style::font(Style::kBodyPt, QFont::Bold);
}

// Phone and watch use the head's size here too; only the Mac has a separate one.
QFont restFont(Scale scale, QFont::Weight weight) {
    switch (scale) {
        case Scale::phone: return Style::font(Style::kFootnotePt, weight);
        case Scale::mac: return Style::font(Style::kSubheadlinePt, weight);
        case Scale::watch: return Style::font(kCaption2Pt, weight);
    }
    return Style::font(Style::kSubheadlinePt, weight);
}

struct Line {
    QString text;
    QFont font;
    double topGap = 0;
    bool underlined = false;
    QSizeF size;
};

// The rest sits 1 below the head and the action 6 below what precedes it; on the watch these gaps
// are 0 and 2.
std::vector<Line> lines(const SquishAwayNote& note) {
    const SquishNoteLines split = SquishAwayNoteText::split(note.text);
    const double width = note.maxTextWidth();
    const double spacing = note.scale == Scale::watch ? 0 : 1;
    std::vector<Line> out;
    out.push_back({Style::text(split.head), headFont(note.scale), 0, false, {}});
    if (split.rest) out.push_back({Style::text(*split.rest), restFont(note.scale, QFont::DemiBold), spacing, false, {}});
    // An empty action counts as none, so it adds neither a line nor its gap.
    if (note.actionText && !note.actionText->empty()) {
        const double gap = spacing + (note.scale == Scale::watch ? 2 : 5);
        out.push_back({Style::text(*note.actionText), restFont(note.scale, QFont::Bold), gap, note.actionUnderlined, {}});
    }
    for (Line& line : out) line.size = Style::textSize(line.text, line.font, width);
    return out;
}

}  // namespace

bool SquishAwayNote::hasBackgroundImage() const { return images && images->image(kBackgroundImageName); }

double SquishAwayNote::maxTextWidth() const {
    switch (scale) {
        case Scale::phone: return 120;
        case Scale::mac: return 150;
        case Scale::watch: return 110;
    }
    return 150;
}

// On the Mac without a picture, lines of 80 × 16 and 60 × 14 give 80 + 20 by 16 + 1 + 14 + 12, or
// 100 × 43. This is the upright size; the tilt is not counted.
QSizeF SquishAwayNote::size() const {
    double width = 0, height = 0;
    for (const Line& line : lines(*this)) {
        width = std::max(width, line.size.width());
        height += line.topGap + line.size.height();
    }
    const Insets pad = paddingFor(scale, hasBackgroundImage());
    return {width + pad.leading + pad.trailing, height + pad.top + pad.bottom};
}

void SquishAwayNote::paint(QPainter& painter, const QRectF& frame) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Turns the note about its own centre, then puts the origin at its top-left corner. Rotating
    // before the first move would swing it round the painter's origin instead.
    painter.translate(frame.center());
    painter.rotate(kTiltDegrees);
    painter.translate(-frame.width() / 2, -frame.height() / 2);
    const QRectF box(0, 0, frame.width(), frame.height());
    if (const QImage* scrap = images ? images->image(kBackgroundImageName) : nullptr) {
        painter.drawImage(box, *scrap);
    } else {
        painter.fillPath(Style::roundedRect(box, kCornerRadius), Style::color(SquishPalette::paper));
    }
    const Insets pad = paddingFor(scale, hasBackgroundImage());
    // Text starts at the top left, so a frame larger than size() leaves its spare room at the
    // right and bottom.
    double y = pad.top;
    const QColor ink = Style::color(SquishPalette::ink);
    for (const Line& line : lines(*this)) {
        y += line.topGap;
        Style::drawText(painter, QRectF(pad.leading, y, line.size.width(), line.size.height()), line.text, line.font,
                        ink, 0, line.underlined);
        y += line.size.height();
    }
    painter.restore();
}

}  // namespace nappaw
