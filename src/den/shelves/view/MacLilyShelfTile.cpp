/*
 * Builds a shelf tile from a card that draws the paper and texts and a layer above it that draws
 * the vase and the confiscated badge. The stage and pet name are turned into figures, which fill
 * the card's values and are read again by the layer at each paint. Hover events caught on the card
 * go to the motion object, whose tilt changes come back through a subscription and start a spring.
 * While that spring moves, a repeating timer repaints the layer. Without a run loop there is no
 * motion object, and the vase stands upright.
 */
#include "den/shelves/view/MacLilyShelfTile.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "festivals/lily/LilyFigures.hpp"
#include "festivals/lily/LilyTileMotion.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

// Taken off the paper tile on all four sides before the vase is fitted, so a tile 120 wide leaves
// the vase 100.
constexpr double kLilyTileVaseInsetPt = 10;
constexpr double kLilyTileCornerInsetPt = 10;
constexpr double kLilyTileBadgePadXPt = 8;
constexpr double kLilyTileBadgePadYPt = 4;
constexpr double kLilyTileFrameSeconds = 1.0 / 60;

QFont lilyTileBadgeFont() { return paperQFont(paperFont(PaperTextStyle::caption2, PaperFontWeight::bold)); }

// The picture service wins when it is set: its result is returned even if null, without trying the
// bundle. A null pixmap is a valid outcome here, since vaseRect() and paintVase() then leave the
// vase out.
QPixmap lilyTilePicture(const MacShelfPictureServices& pictures, const PaperEnvironment& environment) {
    if (pictures.picture) return pictures.picture("MacPropLily", std::nullopt);
    if (!environment.bundle) return {};
    const auto file = environment.bundle->find("MacPropLily", "png");
    return file ? QPixmap(QString::fromStdString(file->string())) : QPixmap();
}

}  // namespace

// Paints the vase over the card's paper, clipped to the paper tile; takes no pointer events.
class MacLilyShelfTile::VaseLayer final : public QWidget {
public:
    // Being a child of the card, the layer paints after it and so on top. It must let the mouse
    // through, or it would cover the card and take its clicks and hover.
    explicit VaseLayer(MacLilyShelfTile& tile) : QWidget(tile.card_), tile_(tile) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        paintVase();
        paintBadge();
    }

    void paintVase() {
        if (tile_.vase_.isNull()) return;
        const QRectF box = tile_.vaseRect();
        if (box.isEmpty()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The card's press transform is applied here too, so the vase moves with the card under a
        // press. It is set before the clip, which therefore follows as well.
        painter.setTransform(tile_.card_->press().transform(QRectF(rect())));
        QPainterPath clip;
        clip.addRoundedRect(tile_.card_->artTileRect(), kShelfCardTileRadiusPt, kShelfCardTileRadiusPt);
        // The corner's price or badge stays over the vase.
        if (const QRectF corner = tile_.card_->cornerRect(); !corner.isEmpty()) {
            QPainterPath pill;
            pill.addRoundedRect(corner, corner.height() / 2, corner.height() / 2);
            clip = clip.subtracted(pill);
        }
        // The clip is fixed before the rotation below, so the tile's edge and the corner cut-out
        // stay level while the vase tilts.
        painter.setClipPath(clip);
        // Turning about the middle of the bottom edge keeps the vase's foot in place while its top
        // swings.
        const QPointF pivot(box.center().x(), box.bottom());
        painter.translate(pivot);
        painter.rotate(tile_.vaseTiltDegrees());
        painter.translate(-pivot);
        painter.setOpacity(tile_.vaseOpacity());
        painter.drawPixmap(box, tile_.vase_, QRectF(tile_.vase_.rect()));
    }

    void paintBadge() {
        const QRectF badge = tile_.badgeRect();
        if (badge.isEmpty()) return;
        // A painter of its own keeps the vase's clip, tilt and opacity off the badge; the press
        // transform has to be set again.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(tile_.card_->press().transform(QRectF(rect())));
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::ink.withOpacity(0.14)));
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setFont(lilyTileBadgeFont());
        painter.setPen(paperColor(PaperInk::inkSoft));
        painter.drawText(badge, Qt::AlignCenter, QString::fromStdString(tile_.badgeText()));
    }

private:
    MacLilyShelfTile& tile_;
};

// Used by both the constructor and setTile(), so a new tile and an updated one get their card
// values the same way. The price is filled in only when the figures put a price in the corner.
MacShelfItemCardValues MacLilyShelfTile::values(LilyEasterEggStage stage, bool selected, double artHeight,
                                                const std::string& petName) {
    const LilyTileFigures figures = lilyTileFigures(stage, petName);
    MacShelfItemCardValues v;
    // The card draws the paper only: the vase is the tile's own layer.
    v.art.kind = MacShelfPicture::Kind::asset;
    v.art.name.clear();
    v.artHeight = artHeight;
    v.isSelected = selected;
    if (figures.corner == LilyTileCorner::price) {
        v.price = figures.priceFish;
    }
    // The confiscated badge is the tile's own (ink-tinted, over the vase).
    v.title = figures.name;
    v.subtitle = figures.subtitle;
    return v;
}

// Members are initialised in the order the class declares them, whatever the order of this list.
// The card's values need petName_ ready, because petName has been moved from, and the layer's
// constructor reads card_ for its parent.
MacLilyShelfTile::MacLilyShelfTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName,
                                   std::function<void()> onTap, PaperEnvironment environment,
                                   MacShelfPictureServices pictures, QWidget* parent)
    : QWidget(parent),
      stage_(stage),
      petName_(std::move(petName)),
      environment_(environment),
      card_(new MacShelfItemCard(values(stage, selected, artHeight, petName_), environment, pictures, this)),
      layer_(new VaseLayer(*this)),
      vase_(lilyTilePicture(pictures, environment)),
      tilt_(PaperSpringParameters{}, 0) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(card_->accessibleName());
    // Makes Qt send hover enter and leave events to the card, which eventFilter() handles beside
    // the plain enter and leave.
    card_->setAttribute(Qt::WA_Hover);
    card_->installEventFilter(this);
    // The check matters because calling an empty std::function throws.
    QObject::connect(card_, &QAbstractButton::clicked, card_, [tap = std::move(onTap)] {
        if (tap) tap();
    });
    // The motion object must exist before the subscription, as tiltChanged() reads its last
    // animation. With no reduce-motion setting to follow, it keeps the value passed at
    // construction.
    if (environment_.runLoop) {
        motion_ = std::make_unique<LilyTileMotion>(*environment_.runLoop, stage, reduceMotion());
        tiltSubscription_ = motion_->tiltDegrees().subscribe([this](const double& degrees) { tiltChanged(degrees); });
        if (environment_.reduceMotion) {
            reduceMotionSubscription_ = environment_.reduceMotion->reduceMotion().subscribe(
                [this](const bool& reduce) { motion_->setReduceMotion(reduce); });
        }
    }
}

MacLilyShelfTile::~MacLilyShelfTile() = default;

// The stage and name are stored first because the layer reads them when it paints opacity and
// badge. The motion may answer the new stage with a tilt change; the update at the end repaints
// the layer even if it does not.
void MacLilyShelfTile::setTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName) {
    stage_ = stage;
    petName_ = std::move(petName);
    card_->setValues(values(stage, selected, artHeight, petName_));
    if (motion_) motion_->setStage(stage);
    layer_->setGeometry(card_->rect());
    layer_->update();
}

double MacLilyShelfTile::vaseOpacity() const { return lilyTileFigures(stage_, petName_).vaseOpacity; }

// Gives the spring's position at this moment rather than its target, so a repaint in mid-swing
// shows the vase on its way.
double MacLilyShelfTile::vaseTiltDegrees() const {
    if (!motion_) return 0;
    return environment_.runLoop ? tilt_.value(environment_.now()) : motion_->tiltDegrees().value();
}

// Empty text means no badge: badgeRect() then returns an empty rectangle and paintBadge() stops.
std::string MacLilyShelfTile::badgeText() const {
    const LilyTileFigures figures = lilyTileFigures(stage_, petName_);
    return figures.corner == LilyTileCorner::confiscatedBadge ? figures.badge : std::string();
}

// The badge hangs from the top right corner and grows leftwards with its text. With text 40 wide
// and 12 high, it is 56 by 20; on a tile whose right edge is 110 and top is 5, it starts at x 44,
// y 15.
QRectF MacLilyShelfTile::badgeRect() const {
    const std::string text = badgeText();
    if (text.empty()) return {};
    const QFontMetricsF metrics(lilyTileBadgeFont());
    const double w = metrics.horizontalAdvance(QString::fromStdString(text)) + 2 * kLilyTileBadgePadXPt;
    const double h = metrics.height() + 2 * kLilyTileBadgePadYPt;
    const QRectF art = card_->artTileRect();
    return QRectF(art.right() - kLilyTileCornerInsetPt - w, art.top() + kLilyTileCornerInsetPt, w, h);
}

// Fits the whole picture inside the inset box, keeping its proportions, and centres it. A 120 by
// 100 tile gives a 100 by 80 box, where a 200 by 400 picture becomes 40 by 80 with 30 free on both
// sides.
QRectF MacLilyShelfTile::vaseRect() const {
    if (vase_.isNull()) return {};
    const QRectF box = card_->artTileRect().adjusted(kLilyTileVaseInsetPt, kLilyTileVaseInsetPt, -kLilyTileVaseInsetPt, -kLilyTileVaseInsetPt);
    if (box.isEmpty()) return {};
    const QSizeF fitted = QSizeF(vase_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

// Runs when the motion publishes a tilt. A spring curve swings to it from the present angle; other
// curves jump there at once. The new spring receives the current position but not the old one's
// speed.
void MacLilyShelfTile::tiltChanged(double degrees) {
    const LilyAnimation& animation = motion_->lastAnimation();
    const double now = environment_.now();
    if (animation.curve == LilyAnimation::Curve::spring) {
        // From where the vase stands now, on this change's spring.
        tilt_ = PaperSpringValue(PaperSpringParameters{animation.response, animation.dampingFraction, 0},
                                 tilt_.value(now));
        tilt_.setTarget(degrees, now);
    } else {
        tilt_.snap(degrees);
    }
    // A timer already running is kept when the target changes in mid-swing, so one timer serves
    // successive swings. After a snap nothing needs to be started, and the single update below is
    // enough.
    if (tilt_.isMoving(now) && !frames_.active())
        frames_ = environment_.runLoop->scheduleRepeating(kLilyTileFrameSeconds, [this] { tick(); });
    layer_->update();
}

// The repaint still follows the cancel, so the last frame shows the vase at rest.
void MacLilyShelfTile::tick() {
    if (!tilt_.isMoving(environment_.now())) frames_.cancel();
    layer_->update();
}

// One pointer entry can arrive as both Enter and HoverEnter; the isHovered() checks let the first
// through and drop the second, and likewise on leaving. Events are passed on to the base class,
// not swallowed, so the card still handles them.
bool MacLilyShelfTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_ && motion_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            if (!motion_->isHovered()) motion_->hoverChanged(true);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            if (motion_->isHovered()) motion_->hoverChanged(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The card fills the tile and the layer fills the card from its origin, so rectangles in the
// card's coordinates can be painted on the layer without mapping.
void MacLilyShelfTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    card_->setGeometry(rect());
    layer_->setGeometry(card_->rect());
}

}  // namespace nappaw
