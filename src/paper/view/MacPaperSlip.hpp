#pragma once
// A rounded slip of paper (radius 22, paper colour) with a short speech or hint line that
// wraps at 236 points and never truncates, and a 24-point close disc when it can be
// dismissed (its click area 44 x 44 without growing the slip). A sleepy line is drawn in the
// 16-point rounded face at 84 % ink; otherwise the emphasis face in ink. Screen readers hear
// "<speaker> 说：<text>", with the close button inside. The layout and drawing are also
// offered without a widget, for surfaces that paint everything themselves (the desktop).
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "paper/view/PaperEnvironment.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

class MacSquishPress;

struct MacPaperSlipContent {
    std::string text{};
    std::string speaker{};
    bool sleepy = false;
    bool dismissible = false;
    friend bool operator==(const MacPaperSlipContent&, const MacPaperSlipContent&) = default;
};

struct MacPaperSlipLayout {
    QSizeF size;
    PaperFittedText text;
    QRectF textRect;
    QRectF closeDisc;  // empty when not dismissible
    QRectF closeHit;   // the 44 x 44 click area around the disc
};

MacPaperSlipLayout layoutPaperSlip(const MacPaperSlipContent& content);
QSizeF paperSlipSize(const MacPaperSlipContent& content);
// The close control's click area for a slip drawn in `frame`; none without one.
std::optional<QRectF> paperSlipCloseHitRect(const MacPaperSlipContent& content, const QRectF& frame);
// Draws the slip with its top-left at `origin`; `closeTransform` squashes the disc when pressed.
void paintPaperSlip(QPainter& painter, const QPointF& origin, const MacPaperSlipContent& content,
                    const MacPaperSlipLayout& layout, const QTransform& closeTransform = {},
                    const ResourceFolder* bundle = nullptr);

class MacPaperSlip final : public QWidget {
public:
    // onDismiss: none shows no close button.
    MacPaperSlip(std::string text, std::string speaker, bool sleepy, std::function<void()> onDismiss,
                 PaperEnvironment environment, QWidget* parent = nullptr);

    void setText(std::string text);
    const MacPaperSlipContent& content() const { return content_; }
    const MacPaperSlipLayout& layout() const { return layout_; }
    QAbstractButton* closeButton() const { return close_; }  // null without onDismiss

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class CloseButton;
    void relayout();

    MacPaperSlipContent content_;
    PaperEnvironment environment_;
    MacPaperSlipLayout layout_;
    QAbstractButton* close_ = nullptr;
    MacSquishPress* closePress_ = nullptr;
};

}  // namespace nappaw
