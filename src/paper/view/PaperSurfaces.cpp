/*
 * Paints the kit's backgrounds and keeps the widgets on them in shape. paperTexture() finds and
 * caches the bundle's image. The backdrop and the photo window each take their pixmap from it at
 * construction and hand it to paintPaperBackdrop() at every paint, so a missing texture leaves
 * plain taupe. The field page uses no texture: it fills itself with cream, stretches its content
 * over itself and puts its light palette back whenever a palette change reaches it. The photo
 * window derives its mask, its painted outline and the pet's place from one stored side.
 */
#include "paper/view/PaperSurfaces.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "characters/view/AnimatedCharacterView.hpp"
#include "paper/PaperInk.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

QPixmap paperTexture(const ResourceFolder* bundle) {
    if (!bundle) return {};
    const auto file = bundle->find("Diz77PaperBG", "png");
    if (!file) return {};
    // Decoded once per file for the process (main thread only).
    static std::map<std::string, QPixmap> decoded;
    // The entry goes in as a null pixmap before the load. A file that cannot be decoded stays null
    // in the map and is not tried again.
    auto [it, inserted] = decoded.try_emplace(file->string());
    if (inserted) it->second = QPixmap(QString::fromStdString(file->string()));
    return it->second;
}

void paintPaperBackdrop(QPainter& painter, const QRectF& rect, const QPixmap& texture) {
    painter.save();
    // Intersecting keeps a clip the caller has set. MacPhotoWindow::paintEvent relies on this:
    // replacing the clip would paint over its rounded corners.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, paperColor(PaperInk::taupe));
    if (!texture.isNull() && texture.width() > 0 && texture.height() > 0) {
        const QSizeF source = texture.deviceIndependentSize();
        // The larger ratio covers both sides. A 100 x 100 texture in a 400 x 200 rectangle has
        // ratios 4 and 2, so it is drawn at 400 x 400 and the clip cuts 100 off the top and the
        // bottom.
        const double scale = std::max(rect.width() / source.width(), rect.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2, drawn.width(),
                            drawn.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source rectangle counts image pixels, not device-independent units: a 200-pixel
        // texture with pixel ratio 2 measures 100 in `source` but must be passed as 200 to be
        // drawn whole.
        painter.drawPixmap(target, texture, QRectF(QPointF(0, 0), QSizeF(texture.size())));
    }
    painter.restore();
}

// MARK: backdrop

MacPaperBackdrop::MacPaperBackdrop(PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), texture_(paperTexture(environment.bundle)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Qt skips clearing the background for this widget, so paintEvent has to go on filling the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MacPaperBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPaperBackdrop(painter, rect(), texture_);
}

// MARK: field page

QPalette MacFieldPage::lightPalette() {
    QPalette palette;
    const QColor ink = paperColor(PaperInk::ink);
    const QColor cream = paperColor(PaperInk::cream);
    const QColor paper = paperColor(PaperInk::paper);
    // Each role is set for all three groups; one left out would be resolved from the surrounding
    // palette, which may be dark.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, cream);
        palette.setColor(group, QPalette::Base, paper);
        palette.setColor(group, QPalette::AlternateBase, cream);
        palette.setColor(group, QPalette::Button, paper);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::ToolTipBase, paper);
        palette.setColor(group, QPalette::ToolTipText, ink);
        palette.setColor(group, QPalette::PlaceholderText, paperColor(PaperInk::inkSoft));
        palette.setColor(group, QPalette::Highlight, paperColor(PaperInk::brown));
        palette.setColor(group, QPalette::HighlightedText, paperColor(PaperInk::onBrown));
        palette.setColor(group, QPalette::BrightText, paperColor(PaperInk::onBrown));
        palette.setColor(group, QPalette::Light, cream);
        palette.setColor(group, QPalette::Midlight, paper);
        palette.setColor(group, QPalette::Mid, paperColor(PaperInk::taupe));
        palette.setColor(group, QPalette::Dark, paperColor(PaperInk::inkSoft));
        palette.setColor(group, QPalette::Shadow, ink);
        palette.setColor(group, QPalette::Link, paperColor(PaperInk::brown));
        palette.setColor(group, QPalette::LinkVisited, paperColor(PaperInk::brown));
    }
    // Has to follow the loop, which gives the disabled group full ink as well. Disabled button
    // text keeps that ink.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, paperColor(PaperInk::inkSoft));
    palette.setColor(QPalette::Disabled, QPalette::Text, paperColor(PaperInk::inkSoft));
    return palette;
}

MacFieldPage::MacFieldPage(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    setPalette(lightPalette());
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (content_) {
        // Parenting hands ownership to the page, which deletes the content with itself. A null
        // content is allowed and leaves an empty cream page.
        content_->setParent(this);
        content_->move(0, 0);
    }
}

void MacFieldPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(PaperInk::cream));
}

void MacFieldPage::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

void MacFieldPage::changeEvent(QEvent* event) {
    // The desktop turning dark hands every widget a dark palette: the page stays light.
    const bool paletteEvent =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    // setPalette() sends a PaletteChange to this same widget before it returns, so changeEvent is
    // entered again from inside the call. The flag stops that inner pass from setting the palette
    // once more, without end.
    if (paletteEvent && !applyingPalette_) {
        applyingPalette_ = true;
        setPalette(lightPalette());
        applyingPalette_ = false;
    }
    QWidget::changeEvent(event);
}

// MARK: photo window

MacPhotoWindow::MacPhotoWindow(CharacterState state, double size, std::optional<std::string> skinID,
                               MacPhotoWindowServices services, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      size_(std::max(0.0, size)),
      texture_(paperTexture(environment.bundle)),
      pet_(new AnimatedCharacterView(services.catalog, services.notifications, services.runLoop, this)) {
    // A fixed direction keeps the pet from being flipped in right-to-left languages.
    setLayoutDirection(Qt::LeftToRight);
    pet_->setState(state);
    pet_->setSizePt(PaperPhotoWindowMetrics::petSide(size_));
    pet_->setSkinID(std::move(skinID));
    // Clicks on the pet go to the window itself, as if the child were not there.
    pet_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(paperText(paperPhotoWindowAccessibleName()));
    // size_ keeps its fraction while the widget needs whole units: a side of 56.4 gives a widget
    // of 56. sizeHint() rounds the same way, so the two agree.
    const int side = static_cast<int>(std::lround(size_));
    setFixedSize(side, side);
}

void MacPhotoWindow::setState(CharacterState state) { pet_->setState(state); }

// Mask and painted outline both take the radius from here, which keeps their corners in line.
double MacPhotoWindow::cornerRadius() const { return PaperPhotoWindowMetrics::cornerRadius(size_); }

QRectF MacPhotoWindow::petRect() const {
    const double pet = PaperPhotoWindowMetrics::petSide(size_);
    // Centred in the actual widget: with a width of 100 and a pet of 78 the margin is 11 on each
    // side.
    return {(width() - pet) / 2, (height() - pet) / 2, pet, pet};
}

QSize MacPhotoWindow::sizeHint() const {
    const int side = static_cast<int>(std::lround(size_));
    return {side, side};
}

void MacPhotoWindow::resizeEvent(QResizeEvent*) {
    // Rounds outwards, so a fractional pet rectangle is not trimmed: 39 wide from 5.5 becomes 40
    // wide from 5.
    pet_->setGeometry(petRect().toAlignedRect());
    // The pet is a child widget: the window's shape cuts it too.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    // The mask is made of whole pixels. What lies outside it is neither shown nor receives the
    // mouse.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void MacPhotoWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    painter.setClipPath(shape);
    // Uses the unrounded side, so the texture is scaled for size_ rather than for the rounded
    // widget.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paintPaperBackdrop(painter, square, texture_);
}

}  // namespace nappaw
