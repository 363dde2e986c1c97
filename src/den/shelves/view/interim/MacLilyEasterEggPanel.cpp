/*
 * Draws a paper panel at a fixed size with a lily picture centred on a given point. New inputs go
 * through setInputs, which resizes and repaints; the constructor uses the same path. Painting
 * reads only the stage size, vase centre and vase opacity from those inputs.
 */
#include "den/shelves/view/interim/MacLilyEasterEggPanel.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

MacLilyEasterEggPanel::MacLilyEasterEggPanel(MacLilyEasterEggPanelInputs inputs, PaperEnvironment environment,
                                             QWidget* parent)
    : QWidget(parent), environment_(environment), texture_(paperTexture(environment.bundle)) {
    setInputs(std::move(inputs));
}

void MacLilyEasterEggPanel::setInputs(MacLilyEasterEggPanelInputs inputs) {
    inputs_ = std::move(inputs);
    // Must follow the assignment above, because sizeHint reads the stage size from inputs_.
    setFixedSize(sizeHint());
    update();
}

QSize MacLilyEasterEggPanel::sizeHint() const {
    // Rounds up so a fractional stage is not cut off: 176.2 by 112 becomes 177 by 112.
    return QSize(static_cast<int>(std::ceil(inputs_.stageSize.width)), static_cast<int>(std::ceil(inputs_.stageSize.height)));
}

void MacLilyEasterEggPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 18, 18);
    painter.setClipPath(clip);
    paintPaperBackdrop(painter, QRectF(rect()), texture_);
    // With no bundle, no file or an unreadable picture, the panel stays a bare backdrop.
    if (!environment_.bundle) return;
    const auto file = environment_.bundle->find("MacPropLily", "png");
    if (!file) return;
    const QPixmap lily(QString::fromStdString(file->string()));
    if (lily.isNull()) return;
    // Fits the picture in a 64-point square without distortion: 100 by 200 pixels becomes 32 by
    // 64.
    const QSizeF size = QSizeF(lily.size()).scaled(QSizeF(64, 64), Qt::KeepAspectRatio);
    const QPointF centre(inputs_.vaseDefaultCenter.x, inputs_.vaseDefaultCenter.y);
    painter.setOpacity(inputs_.initialVaseOpacity);
    painter.drawPixmap(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
                       lily, QRectF(lily.rect()));
}

}  // namespace nappaw
