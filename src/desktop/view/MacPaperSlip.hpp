#pragma once
// A rounded slip of paper with a short speech or hint line, and a close disc when it can be
// dismissed: the pet's speech and the wand tutorial on the desktop. The caller decides
// where it goes and what a click on the disc does.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>

class QPainter;

namespace nappaw {

struct MacPaperSlip {
    static constexpr double kTextMaxWidth = 236;
    static constexpr double kSpacing = 10;
    static constexpr double kPaddingX = 16;
    static constexpr double kPaddingY = 12;
    static constexpr double kCornerRadius = 22;
    static constexpr double kDiscSide = 24;
    // The close control takes clicks over more than its disc.
    static constexpr double kDismissHitSide = 44;
    static constexpr double kSleepyFontPt = 16;
    static constexpr double kSleepyInkOpacity = 0.84;

    std::string text{};
    std::string speaker{};  // named only in the accessibility label
    bool sleepy = false;
    bool dismissible = false;

    QSizeF size() const;
    // `dismissPressed`: how far the close control is squished (0 at rest).
    void paint(QPainter& painter, const QRectF& frame, double dismissPressed = 0) const;
    // The close control's click area; none without one.
    std::optional<QRectF> dismissHitRect(const QRectF& frame) const;
    QString accessibilityLabel() const;
    friend bool operator==(const MacPaperSlip&, const MacPaperSlip&) = default;
};

}  // namespace nappaw
