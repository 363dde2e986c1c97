/*
 * Draws the den's panorama as one cached picture with live child widgets on top. refresh() pulls
 * texts, skin and sizes from the sections, places the children and works out the rectangles for
 * the place mark and the line, then asks for a repaint. paintEvent gathers what the picture
 * depends on into a Still and redraws the cached image when that differs from the last one drawn,
 * else it just copies the image. The pet is a separate view fed by a repeating timer that runs
 * while the strip is shown, so its animation does not cause the furniture and text to be drawn
 * again.
 */
#include "den/sections/view/MacDenPanoramaStrip.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "characters/CharacterInput.hpp"
#include "characters/view/AnimatedCharacterView.hpp"
#include "characters/view/CharacterView.hpp"
#include "den/sections/DenSections.hpp"
#include "den/sections/view/MacFishCapsuleView.hpp"
#include "desktop/view/PlaceMark.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "props/view/MacPropPictures.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

QFont panoramaFootnote() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)); }

// A picture of the image's aspect, `height` tall, centred on `centre`.
QRectF panoramaFittedFrame(const QImage& image, QPointF centre, double height) {
    // A 200 x 100 image at height 50 has aspect 2 and becomes 100 x 50; centred on (80, 60) its
    // corner is (30, 35). An image without height counts as square, which avoids dividing by zero.
    const double aspect = image.height() > 0 ? static_cast<double>(image.width()) / image.height() : 1;
    const double w = height * aspect;
    return QRectF(centre.x() - w / 2, centre.y() - height / 2, w, height);
}

}  // namespace

DenPanoramaPictures DenPanoramaPictures::from(const MacPropPictures& pictures) {
    return DenPanoramaPictures{
        [&pictures](const MacPropStyle& style) -> const QImage* {
            // An own file that yields no picture falls through to the bundle picture below.
            if (style.customImagePath && !style.customImagePath->empty())
                if (const QImage* own = pictures.file(*style.customImagePath)) return own;
            return pictures.asset(style.assetName);
        },
        [&pictures](std::string_view name) { return pictures.asset(name); }};
}

MacDenPanoramaButton::MacDenPanoramaButton(PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), press_(new MacSquishPress(*this, environment, true)) {
    // Strong focus lets the button be reached by Tab as well as by a click.
    setFocusPolicy(Qt::StrongFocus);
}

QSize MacDenPanoramaButton::sizeHint() const {
    const QFontMetricsF metrics(panoramaFootnote());
    // The insets count on both sides: a label 60 wide gives 60 + 2 * 14 = 88.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kInsetXPt)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * kInsetYPt)));
}

void MacDenPanoramaButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(press_->transform(QRectF(rect())));
    const QRectF frame(rect());
    QPainterPath shape;
    // A corner radius of half the height turns the rectangle into a capsule.
    shape.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    p.fillPath(shape, paperColor(PaperInk::brown));
    p.setFont(panoramaFootnote());
    p.setPen(paperColor(PaperInk::cream));
    p.drawText(frame, Qt::AlignCenter, text());
}

MacDenPanoramaStrip::MacDenPanoramaStrip(DenSections& sections, PaperEnvironment environment,
                                         DenPanoramaPictures pictures, std::function<void()> playBallFlick,
                                         QWidget* parent)
    : QWidget(parent),
      sections_(sections),
      environment_(environment),
      pictures_(std::move(pictures)),
      capsule_(new MacFishCapsuleView(sections, environment, std::move(playBallFlick), this)),
      button_(new MacDenPanoramaButton(environment, this)) {
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // strip itself; the opaque still picture does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The picture is laid out left to right whatever the language.
    setLayoutDirection(Qt::LeftToRight);
    // The pet's view needs both a skin catalog and notifications. Without them pet_ stays null,
    // and the methods that use it check for that.
    if (sections_.skins() && sections_.notifications()) {
        pet_ = new CharacterView(*sections_.skins(), *sections_.notifications(), this);
        // Mouse events pass through the pet's box to what lies under it, and lower() below puts
        // the view behind the capsule and the button where they overlap.
        pet_->setAttribute(Qt::WA_TransparentForMouseEvents);
        PetViewEnvironment petEnvironment;
        petEnvironment.landingLayout = true;
        petEnvironment.externalContactShadow = true;
        pet_->setEnvironment(petEnvironment);
        pet_->lower();
    }
    connect(button_, &QAbstractButton::clicked, this, [this] {
        DenPanorama::press(sections_.world());
        // Refreshes at once, so the label and the line follow the press without waiting for a
        // revision.
        refresh();
    });
    revisionWatch_ = sections_.revision().subscribe([this](std::uint64_t) { refresh(); });
    refresh();
}

MacDenPanoramaStrip::~MacDenPanoramaStrip() = default;

QWidget* MacDenPanoramaStrip::petView() const { return pet_; }

double MacDenPanoramaStrip::petSizePt() const { return pet_ ? pet_->sizePt() : 0; }

std::string MacDenPanoramaStrip::petSkinID() const { return pet_ ? pet_->skinIDToDraw() : std::string(); }

void MacDenPanoramaStrip::setPreviewLine(std::optional<std::string> line) {
    if (previewLine_ == line) return;
    previewLine_ = std::move(line);
    refresh();
}

QString MacDenPanoramaStrip::placeText() const { return paperText(sections_.panoramaPlaceText()); }

QString MacDenPanoramaStrip::lineText() const { return paperText(sections_.panoramaLine(previewLine_)); }

std::vector<MacDenPanoramaStrip::PlacedElement> MacDenPanoramaStrip::placedElements() const {
    const double w = width();
    const double h = height();
    // Treats a missing picture and a null QImage alike. The same test tells DenPanorama::elements
    // which props can be drawn and gives the frames below their aspect.
    const auto propPicture = [this](const MacPropStyle& style) -> const QImage* {
        if (!pictures_.prop) return nullptr;
        const QImage* image = pictures_.prop(style);
        return image && !image->isNull() ? image : nullptr;
    };
    const auto elements = DenPanorama::elements(sections_.displayedFurnitureKind(), sections_.furniture(),
                                                [&](const MacPropStyle& style) { return propPicture(style) != nullptr; });
    std::vector<PlacedElement> out;
    for (const DenPanoramaElement& element : elements) {
        // Element positions are fractions of the strip. On a 600 x 200 strip a centre of (0.5,
        // 0.5) with height fraction 0.5 gives the point (300, 100) and height 100, so the frame
        // starts as a square from (250, 50) and is then fitted to the picture's aspect if there is
        // one.
        const QPointF centre(element.centerX * w, element.centerY * h);
        const double height = element.heightFraction * h;
        QRectF frame(centre.x() - height / 2, centre.y() - height / 2, height, height);
        if (element.style)
            if (const QImage* image = propPicture(*element.style)) frame = panoramaFittedFrame(*image, centre, height);
        out.push_back({element, frame});
    }
    return out;
}

// Texts are set before layoutChildren because the button's size hint comes from its label.
// Anything that changes the label, the line, the pet or the strip's size has to pass through here,
// or the stored rectangles go stale.
void MacDenPanoramaStrip::refresh() {
    const DenPanoramaButton model = sections_.panoramaButton();
    button_->setText(paperText(model.label));
    button_->setAccessibleName(paperText(model.label));
    // Screen readers read the strip as its place and the pet's line.
    setAccessibleName(placeText());
    setAccessibleDescription(lineText());
    if (pet_) {
        pet_->setSkinID(sections_.displayedSkinID());
        pet_->setSizePt(DenPanorama::kPetSizeFraction * height());
    }
    layoutChildren();
    update();
}

void MacDenPanoramaStrip::layoutChildren() {
    const double w = width();
    const double h = height();
    const QSize capsuleSize = capsule_->sizeHint();
    capsule_->setGeometry(static_cast<int>(std::round(w - kInsetSidePt - capsuleSize.width())),
                          static_cast<int>(kInsetTopPt), capsuleSize.width(), capsuleSize.height());
    const PlaceMark mark{sections_.isHere() ? PlaceMark::Presence::here : PlaceMark::Presence::away,
                         sections_.panoramaPlaceText(), sections_.petName()};
    const QSizeF markSize = mark.size();
    // The mark may run up to the spacing before the capsule. On a strip 600 wide with a capsule of
    // 90, the capsule starts at 490 and the mark ends by 482, leaving it 462 at most. The max
    // keeps the width from going negative on a very narrow strip.
    const double markRight = std::max(kInsetSidePt, capsule_->x() - kRowSpacingPt);
    const double topRowCentre = kInsetTopPt + capsuleSize.height() / 2.0;
    placeRect_ = QRectF(kInsetSidePt, topRowCentre - markSize.height() / 2,
                        std::min(markSize.width(), markRight - kInsetSidePt), markSize.height());

    const QSize buttonSize = button_->sizeHint();
    const double bottom = h - kInsetBottomPt;
    button_->setGeometry(static_cast<int>(std::round(w - kInsetSidePt - buttonSize.width())),
                         static_cast<int>(std::round(bottom - buttonSize.height())), buttonSize.width(),
                         buttonSize.height());
    // The line shares the bottom row with the button: with the button at x 480 it gets 480 - 8 -
    // 20 = 452, or less if lineMaxWidth is smaller.
    const double lineWidth =
        std::min(DenPanorama::lineMaxWidth(w), std::max(0.0, button_->x() - kRowSpacingPt - kInsetSidePt));
    const PaperFittedText fitted = paperFitText(lineText(), panoramaFootnote(), lineWidth, DenPanorama::kLineMaxLines);
    // The line is anchored at its bottom edge, so a second row of text grows upward.
    lineRect_ = QRectF(kInsetSidePt, bottom - fitted.height(), lineWidth, fitted.height());

    if (pet_) {
        // The pet is centred on its point; its view is the skin's usual box around it, so
        // ears and tail drawn past the size are not cut.
        const double side = DenPanorama::kPetSizeFraction * h;
        // A pet of side 100 gets a box of 120 x 140. toAlignedRect rounds outward to whole
        // coordinates, so the box never shrinks.
        const QSizeF box(1.2 * side, 1.4 * side);
        pet_->setGeometry(
            QRectF(0.48 * w - box.width() / 2, 0.60 * h - box.height() / 2, box.width(), box.height()).toAlignedRect());
    }
}

// A full refresh and not just a layout, since the pet's size follows the strip's height.
void MacDenPanoramaStrip::resizeEvent(QResizeEvent*) { refresh(); }

void MacDenPanoramaStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Ticks once right away so the pet has current input before the first interval has passed. The
    // active() test keeps a repeated show event from scheduling a second timer.
    tickPet();
    if (environment_.runLoop && pet_ && !petTick_.active())
        petTick_ = environment_.runLoop->scheduleRepeating(AnimatedCharacterView::kTickSeconds, [this] { tickPet(); });
}

void MacDenPanoramaStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    petTick_.cancel();
    // The picture is drawn again at the next show.
    still_ = QImage();
    drawnStill_ = Still{};
}

void MacDenPanoramaStrip::tickPet() {
    if (!pet_) return;
    CharacterInput input;
    input.state = CharacterState::happy;
    // Milliseconds become seconds before the reference date is subtracted. Without a run loop the
    // input keeps its default time.
    if (environment_.runLoop)
        input.t = static_cast<double>(environment_.runLoop->epochMillis()) / 1000.0 -
                  AnimatedCharacterView::kReferenceDateEpochSeconds;
    pet_->setInput(input);
}

// Collects each input that can change the still picture. If paintStill comes to depend on
// something new, it must be added here too, or the strip goes on showing the old picture. The
// capsule, the button and the pet paint themselves and are left out.
MacDenPanoramaStrip::Still MacDenPanoramaStrip::stillNow(qreal pixelRatio) const {
    Still still;
    still.size = size();
    still.pixelRatio = pixelRatio;
    still.here = sections_.isHere();
    still.place = sections_.panoramaPlaceText();
    still.petName = sections_.petName();
    still.line = lineText();
    still.placeRect = placeRect_;
    still.lineRect = lineRect_;
    if (pictures_.asset)
        if (const QImage* paper = pictures_.asset(kPaperBackgroundAsset); paper && !paper->isNull())
            still.paper = paper->cacheKey();
    for (const PlacedElement& placed : placedElements()) {
        if (!placed.element.style || !pictures_.prop) continue;
        if (const QImage* image = pictures_.prop(*placed.element.style))
            still.pictures.emplace_back(image->cacheKey(), placed.frame);
    }
    return still;
}

void MacDenPanoramaStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Still now = stillNow(devicePixelRatioF());
    if (still_.isNull() || now != drawnStill_) {
        // The image is sized in device pixels: 600 x 200 at ratio 1.5 makes 900 x 300. Setting the
        // ratio on the image lets paintStill draw in the strip's own coordinates. Since the ratio
        // is part of Still, moving to a screen with another one draws the picture again.
        const QSize pixels(static_cast<int>(std::ceil(width() * now.pixelRatio)),
                           static_cast<int>(std::ceil(height() * now.pixelRatio)));
        if (pixels.isEmpty()) return;
        // The paper's fill is opaque and covers the whole strip.
        still_ = QImage(pixels, QImage::Format_RGB32);
        still_.setDevicePixelRatio(now.pixelRatio);
        QPainter into(&still_);
        paintStill(into, now);
        // Recorded after the drawing, so drawnStill_ describes what still_ holds.
        drawnStill_ = std::move(now);
        ++stillDrawings_;
    }
    p.drawImage(QPointF(0, 0), still_);
}

void MacDenPanoramaStrip::paintStill(QPainter& p, const Still& still) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF strip(rect());
    p.fillRect(strip, paperColor(PaperInk::taupe));
    if (pictures_.asset) {
        if (const QImage* paper = pictures_.asset(kPaperBackgroundAsset); paper && !paper->isNull()) {
            // Filled keeping its aspect, cut to the strip.
            const double scale = std::max(strip.width() / paper->width(), strip.height() / paper->height());
            const QSizeF size(paper->width() * scale, paper->height() * scale);
            p.save();
            p.setClipRect(strip);
            p.drawImage(QRectF(strip.center().x() - size.width() / 2, strip.center().y() - size.height() / 2,
                               size.width(), size.height()),
                        *paper);
            p.restore();
        }
    }
    for (const PlacedElement& placed : placedElements()) {
        if (!placed.element.style || !pictures_.prop) continue;
        if (const QImage* image = pictures_.prop(*placed.element.style)) p.drawImage(placed.frame, *image);
    }
    const PlaceMark mark{still.here ? PlaceMark::Presence::here : PlaceMark::Presence::away, still.place,
                         still.petName};
    mark.paint(p, still.placeRect);
    // Fitted again with the font, width and line limit that layoutChildren used, so the text
    // breaks as it was measured and fills lineRect.
    const PaperFittedText fitted =
        paperFitText(still.line, panoramaFootnote(), still.lineRect.width(), DenPanorama::kLineMaxLines);
    paperDrawFittedText(p, fitted, still.lineRect, Qt::AlignLeft, paperColor(PaperInk::ink));
}

}  // namespace nappaw
