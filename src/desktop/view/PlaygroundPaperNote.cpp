/*
 * Measures, lifts, paints and describes one note from its own fields. size() and paint() pick
 * between the handwritten image and a drawn note through the same test, so a frame built from
 * size() fits what paint() puts in it. The drawn note is rebuilt from the fields at each call, and
 * no result is kept between calls.
 */
#include "desktop/view/PlaygroundPaperNote.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "base/Text.hpp"
#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"
#include "desktop/view/SquishAwayNote.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;

SquishAwayNote drawnNote(const PlaygroundPaperNote& note) {
    return SquishAwayNote{.text = note.text,
                          .scale = SquishAwayNote::Scale::mac,
                          .actionText = note.actionText,
                          .actionUnderlined = note.actionUnderlined,
                          .images = note.images};
}

}  // namespace

// False without a library, without the image, or when the image has no pixels; the callers rely on
// this before they dereference it or divide by its width.
bool PlaygroundPaperNote::usesHandwrittenImage() const {
    const QImage* image = images ? images->image(kImageName) : nullptr;
    return image && image->width() > 0 && image->height() > 0;
}

// The width is capped and never enlarged, and the height keeps the proportions: a 280 × 200 image
// gives 140 × 100, while a 100 × 50 one stays as it is.
QSizeF PlaygroundPaperNote::size() const {
    if (usesHandwrittenImage()) {
        const QImage& image = *images->image(kImageName);
        const double width = std::min<double>(kImageMaxWidth, image.width());
        return {width, width * image.height() / image.width()};
    }
    return drawnNote(*this).size();
}

QTransform PlaygroundPaperNote::liftTransform(const QRectF& frame) const {
    QTransform t;
    const double lift = liftProgress();
    if (lift == 0) return t;
    // Rotated about the top-leading corner, then raised.
    t.translate(frame.left(), frame.top() - kLiftRisePt * lift);
    // Qt applies the last call to a point first: the corner moves to the origin, turns there and
    // returns raised. At lift 1 a corner at (10, 20) lands on (10, 18); in another order the note
    // would swing about a different point.
    t.rotate(kLiftTiltDegrees * lift);
    t.translate(-frame.left(), -frame.top());
    return t;
}

void PlaygroundPaperNote::paint(QPainter& painter, const QRectF& frame) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Combined with the painter's transform, so a squish set by the caller still acts around the
    // lift.
    painter.setTransform(liftTransform(frame), true);
    if (usesHandwrittenImage()) {
        painter.drawImage(frame, *images->image(kImageName));
    } else {
        drawnNote(*this).paint(painter, frame);
    }
    painter.restore();
}

QString PlaygroundPaperNote::accessibilityLabel() const {
    if (actionText) {
        return Style::filled(localized("纸条：%@，%@", "离线纸条无障碍标签含操作"),
                             {Style::text(text), Style::text(*actionText)});
    }
    return Style::filled(localized("纸条：%@", "离线纸条无障碍标签"), {Style::text(text)});
}

QString PlaygroundPaperNote::accessibilityHint() const {
    return Style::text(localized("点一下直接叫 ta 过来，右键打开桌面小窝菜单", "离线纸条无障碍提示"));
}

}  // namespace nappaw
