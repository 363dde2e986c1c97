/*
 * Shows a clip and two painted cards side by side, in a row whose measures are picked once from
 * the window's size. A tap on a card only calls the model; what changes on screen comes back
 * through the observed state, which sync compares with the values last shown so that only the clip
 * or card concerned is touched. The cards hold no content of their own: their paint callbacks run
 * the row's painting methods, which read the model's state and the tilt spring at that moment. A
 * repeating timer repaints the spoiler card while the spring moves and cancels itself once it
 * rests.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "base/Text.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingCustomPets.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr PaperColor kFutureCardCream{255, 244, 224};
constexpr double kFutureWideWindowWidth = 720;
// Lifts the cards off the row's bottom edge; the clip gets no such gap and stands on the edge
// itself.
constexpr double kFutureCardsSpaceBelow = 10;
constexpr double kFutureTiltFrameSeconds = 1.0 / 60;
constexpr float kFutureClipRate = 1.25F;

// The row's measures for a narrow or a wide window.
struct FutureSizes {
    // The defaults are the narrow set. A new field needs a value in futureSizes as well, or the
    // wide row silently keeps the narrow one.
    bool wide = false;
    double rowSpacing = 14;
    double clipSide = 184;
    double cardSpacing = 12;
    QSizeF card{168, 192};
    double cardRadius = 20;
    QSizeF boxImage{112, 104};
    QSizeF photo{122, 110};
    double photoRadius = 14;
    double artSide = 100;
    double thumbSide = 30;
    double thumbRadius = 7;
    double spaceAbove = 46;
    double stackSpacing() const { return wide ? 8 : 6; }
    double boxStackSpacing() const { return wide ? 10 : 8; }
    double corner() const { return wide ? 6 : 4; }
    PaperFontSpec titleFont() const {
        return paperFont(wide ? PaperTextStyle::headline : PaperTextStyle::subheadline, PaperFontWeight::bold);
    }
    PaperFontSpec bodyFont() const {
        return wide ? paperFont(PaperTextStyle::subheadline, PaperFontWeight::regular)
                    : paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    }
    PaperFontSpec badgeFont() const {
        return paperFont(wide ? PaperTextStyle::caption : PaperTextStyle::caption2, PaperFontWeight::bold);
    }
};

// The limit belongs to the wide set: a width of 719 gives the narrow measures, 720 the wide ones.
FutureSizes futureSizes(Size window) {
    if (window.width < kFutureWideWindowWidth) return FutureSizes{};
    return FutureSizes{.wide = true,
                       .rowSpacing = 22,
                       .clipSide = 248,
                       .cardSpacing = 16,
                       .card = {204, 238},
                       .cardRadius = 24,
                       .boxImage = {144, 132},
                       .photo = {154, 138},
                       .photoRadius = 16,
                       .artSide = 126,
                       .thumbSide = 38,
                       .thumbRadius = 9,
                       .spaceAbove = 52};
}

QPainterPath futureRoundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Rounded up to a whole number, so the stack heights added from it never fall short of the font's
// own height.
double futureLineHeight(const PaperFontSpec& spec) { return std::ceil(QFontMetricsF(onboardingFont(spec)).height()); }

// Leaves the font and pen set on the painter, so whatever is drawn next must set its own. Text too
// long for the box is cut with an ellipsis, not wrapped.
void futureDrawLine(QPainter& painter, const QString& text, const PaperFontSpec& spec, const PaperColor& colour,
              const QRectF& box) {
    painter.setFont(onboardingFont(spec));
    painter.setPen(onboardingColor(colour));
    // Measured after setFont, so the cut is worked out with the font that is drawn.
    const QFontMetricsF metrics(painter.font());
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
}

// One of the two tappable cards: squashes while pressed, draws its content through `paint`.
class FutureCard final : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;

    // Both callbacks are called without an emptiness check, so callers must pass real ones.
    FutureCard(const QString& name, QSizeF size, const OnboardingViewContext& context, Painter paint,
               std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), paint_(std::move(paint)) {
        setObjectName(name);
        setFixedSize(size.toSize());
        setCursor(Qt::PointingHandCursor);
        // Clicking a card doesn't take the keyboard focus from another widget.
        setFocusPolicy(Qt::NoFocus);
        press_ = new MacSquishPress(*this, context.paperEnvironment(), /*sensoryFeedbackEnabled=*/true);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF frame(rect());
        // The squash is the base transform for all of the card's drawing. A paint callback may
        // translate or rotate on top of it, but replacing the transform would lose the squash.
        painter.setTransform(press_->transform(frame));
        paint_(painter, frame);
    }

private:
    Painter paint_;
    MacSquishPress* press_ = nullptr;
};

// The future act's row: the pet's clip, the spoiler box card and the custom-pet card.
class FutureRow final : public QWidget {
public:
    // The measures are fixed here; nothing in the row works them out again if the window is
    // resized later.
    FutureRow(OnboardingViewContext& context, QWidget* parent)
        : QWidget(parent),
          context_(context),
          model_(context.model),
          sizes_(futureSizes(context.model.windowSize())),
          tilt_(PaperInk::squishSpring) {
        setObjectName(QStringLiteral("futureRow"));
        setAttribute(Qt::WA_NoSystemBackground);
        // Loaded once and kept, since the tilt repaints the box many times a second. It may be
        // null, and the spoiler card then closes up the gap.
        box_ = context.pictureNamed("MacPropBox");

        const double cardsWidth = 2 * sizes_.card.width() + sizes_.cardSpacing;
        // The taller of the clip and the cards with their gap decides. Narrow: 46 + max(184, 192 +
        // 10) = 248; wide: 52 + max(248, 238 + 10) = 300.
        const double height = sizes_.spaceAbove + std::max(sizes_.clipSide, sizes_.card.height() + kFutureCardsSpaceBelow);
        // The narrow row comes to 184 + 14 + (2 * 168 + 12) = 546 wide, the wide one to 694.
        setFixedSize(static_cast<int>(std::ceil(sizes_.clipSide + sizes_.rowSpacing + cardsWidth)),
                     static_cast<int>(std::ceil(height)));

        clip_ = new OnboardingVideoLayerView(context, this);
        clip_->setObjectName(QStringLiteral("futureClip"));
        // Aligned to the bottom: in the narrow row the clip starts at 248 - 184 = 64, lower than
        // the cards.
        clip_->setGeometry(QRectF(0, this->height() - sizes_.clipSide, sizes_.clipSide, sizes_.clipSide).toRect());

        const double cardsLeft = sizes_.clipSide + sizes_.rowSpacing;
        // Narrow: 248 - 10 - 192 = 46, just the space above. Wide: 300 - 10 - 238 = 52, where the
        // clip starts too.
        const double cardTop = this->height() - kFutureCardsSpaceBelow - sizes_.card.height();
        // The callbacks capture the row, which is also the card's parent, so the card is deleted
        // along with it.
        spoilerCard_ = new FutureCard(
            QStringLiteral("spoilerBoxCard"), sizes_.card, context,
            [this](QPainter& painter, const QRectF& frame) { paintSpoilerCard(painter, frame); },
            [this] { model_.tapSpoilerBox(); }, this);
        spoilerCard_->move(QPointF(cardsLeft, cardTop).toPoint());
        customCard_ = new FutureCard(
            QStringLiteral("customPreviewCard"), sizes_.card, context,
            [this](QPainter& painter, const QRectF& frame) { paintCustomCard(painter, frame); },
            [this] { model_.tapCustomCard(); }, this);
        customCard_->move(QPointF(cardsLeft + sizes_.card.width() + sizes_.cardSpacing, cardTop).toPoint());

        // Subscribed last because sync uses the clip and both cards without null checks.
        watch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
    }
    // Ends the updates before any member goes, so sync can't run on a half-destroyed row.
    ~FutureRow() override { watch_.reset(); }

private:
    void sync(const MacOnboardingRootModel::State& state) {
        // The token counts as well as the name, so the model can ask for the same clip again by
        // changing the token alone.
        if (state.futurePlayToken != shownToken_ || state.futureCatClip != shownClip_) {
            shownToken_ = state.futurePlayToken;
            shownClip_ = state.futureCatClip;
            clip_->apply(OnboardingClipValue{.resourceName = state.futureCatClip,
                                             .fileExtension = "mov",
                                             .loop = false,
                                             .playbackRate = kFutureClipRate,
                                             .segmentStart = std::nullopt,
                                             .segmentEnd = std::nullopt,
                                             .playToken = state.futurePlayToken,
                                             .onSegmentDone = {}});
        }
        // Compared with the spring's target, not its present value: other state changes that
        // arrive in mid-swing then don't start the swing anew.
        if (state.futureBoxTilt != tilt_.target()) {
            if (context_.reducesMotion()) {
                // Jumps straight to the angle without starting the timer; one still running from
                // before stops at its next tick.
                tilt_.snap(state.futureBoxTilt);
            } else {
                // The spring must be given the same clock here, in tiltTick and when painting, or
                // its angle would not fit the time passed.
                tilt_.setTarget(state.futureBoxTilt, context_.runLoop.uptimeSeconds());
                // A timer already running serves the new target too, as each tick asks the spring
                // afresh.
                if (!tiltFrames_.active())
                    tiltFrames_ = context_.runLoop.scheduleRepeating(kFutureTiltFrameSeconds, [this] { tiltTick(); });
            }
            spoilerCard_->update();
        }
        // Unlike the tilt, the morph has no timer here: it moves just as fast as the model
        // publishes new progress.
        if (state.customMorphProgress != shownProgress_ || state.customPreviewIndex != shownIndex_) {
            shownProgress_ = state.customMorphProgress;
            shownIndex_ = state.customPreviewIndex;
            customCard_->update();
        }
    }

    // Repaints before testing for rest, so the last tick still draws the angle the spring settles
    // at.
    void tiltTick() {
        spoilerCard_->update();
        if (!tilt_.isMoving(context_.runLoop.uptimeSeconds())) tiltFrames_.cancel();
    }

    void paintSpoilerCard(QPainter& painter, const QRectF& frame) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(onboardingColor(OnboardingInk::paper));
        painter.drawPath(futureRoundedPath(frame, sizes_.cardRadius));

        const double titleHeight = futureLineHeight(sizes_.titleFont());
        const double bodyHeight = futureLineHeight(sizes_.bodyFont());
        const double spacing = sizes_.boxStackSpacing();
        // Includes the gap under the picture, so without a picture both vanish and the two lines
        // are centred alone. Narrow with a picture: 104 + 8 = 112.
        const double imageHeight = box_.isNull() ? 0 : sizes_.boxImage.height() + spacing;
        double y = frame.center().y() - (imageHeight + titleHeight + spacing + bodyHeight) / 2;
        if (!box_.isNull()) {
            const QRectF image(frame.center().x() - sizes_.boxImage.width() / 2, y, sizes_.boxImage.width(),
                               sizes_.boxImage.height());
            painter.save();
            // The origin moves to the picture's centre so that the box rocks about its middle; the
            // pixmap is then drawn around that origin.
            painter.translate(image.center());
            // Asked for at paint time, so a repaint from another cause, such as a press, also
            // shows the right angle.
            painter.rotate(tilt_.value(context_.runLoop.uptimeSeconds()));
            painter.drawPixmap(QRectF(-image.width() / 2, -image.height() / 2, image.width(), image.height()), box_,
                               QRectF(box_.rect()));
            painter.restore();
            y += imageHeight;
        }
        const QRectF lines(frame.left() + 8, y, frame.width() - 16, titleHeight);
        futureDrawLine(painter, paperText(localized("更多动作在路上", "开箱引导幕5剧透卡片标题")), sizes_.titleFont(),
                 OnboardingInk::ink, lines);
        // Moves the title's box down one line and a gap, then changes its height to the body's.
        // With a title of 20, a body of 16 and a gap of 8, it starts 28 lower and is 16 high.
        futureDrawLine(painter, paperText(localized("点箱子看剧透", "开箱引导幕5剧透卡片说明")), sizes_.bodyFont(),
                 OnboardingInk::mutedBrown, lines.translated(0, titleHeight + spacing).adjusted(0, 0, 0, bodyHeight - titleHeight));
    }

    void paintCustomCard(QPainter& painter, const QRectF& frame) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(onboardingColor(kFutureCardCream));
        painter.drawPath(futureRoundedPath(frame, sizes_.cardRadius));

        const MacOnboardingRootModel::State& state = model_.state().value();
        const CustomPreviewSample& sample = customPreviewSample(state.customPreviewIndex);
        // Keeps the covered width within the picture even if the model's progress runs past either
        // end.
        const double progress = std::clamp(state.customMorphProgress, 0.0, 1.0);
        const double titleHeight = futureLineHeight(sizes_.titleFont());
        const double bodyHeight = futureLineHeight(sizes_.bodyFont());
        const double spacing = sizes_.stackSpacing();
        double y = frame.center().y() - (sizes_.photo.height() + spacing + titleHeight + spacing + bodyHeight) / 2;
        const QRectF picture(frame.center().x() - sizes_.photo.width() / 2, y, sizes_.photo.width(),
                             sizes_.photo.height());
        const QPainterPath shape = futureRoundedPath(picture, sizes_.photoRadius);
        const QPixmap photo = context_.pictureNamed(sample.photoImage);

        // The clips set below hold until the restore; the thumbnail, badge and text must be drawn
        // outside them.
        painter.save();
        painter.setClipPath(shape);
        if (!photo.isNull()) painter.drawPixmap(picture, photo, QRectF(photo.rect()));
        // The art covers the photo from the left edge as the morph goes on.
        const double covered = std::max(0.0, picture.width() * progress);
        if (covered > 0) {
            // Intersecting keeps the rounded corners; replacing the clip would square them off. At
            // progress 0.5 a picture 122 wide shows the art side in its left 61.
            painter.setClipRect(QRectF(picture.left(), picture.top(), covered, picture.height()), Qt::IntersectClip);
            // Hides the photo under the art's transparent parts, and altogether when the sample
            // has no art.
            painter.fillRect(picture, onboardingColor(kFutureCardCream));
            const QPixmap art = sample.petArtImage ? context_.pictureNamed(*sample.petArtImage) : QPixmap();
            if (!art.isNull()) {
                // Placed by the whole picture, not the covered part, so the art is uncovered in
                // place and neither slides nor stretches.
                const QRectF artRect(picture.center().x() - sizes_.artSide / 2, picture.center().y() - sizes_.artSide / 2,
                                     sizes_.artSide, sizes_.artSide);
                painter.drawPixmap(artRect, art, QRectF(art.rect()));
            }
        }
        painter.restore();

        // The small photo goes in the bottom-left corner, on top of the art.
        if (customPreviewShowsThumbnail(progress) && !photo.isNull()) {
            const QRectF thumb(picture.left() + sizes_.corner(), picture.bottom() - sizes_.corner() - sizes_.thumbSide,
                               sizes_.thumbSide, sizes_.thumbSide);
            painter.save();
            painter.setClipPath(futureRoundedPath(thumb, sizes_.thumbRadius));
            painter.drawPixmap(thumb, photo, QRectF(photo.rect()));
            painter.restore();
        }

        // The badge in the picture's top-right corner.
        const QString badge = paperText(customPreviewBadge(progress));
        const QFont badgeFont = onboardingFont(sizes_.badgeFont());
        const QFontMetricsF metrics(badgeFont);
        const double padX = sizes_.wide ? 8 : 6;
        const double padY = sizes_.wide ? 3 : 2;
        const QSizeF badgeSize(std::ceil(metrics.horizontalAdvance(badge)) + 2 * padX, std::ceil(metrics.height()) + 2 * padY);
        // The right edge is fixed and the width follows the text, so a longer badge grows to the
        // left.
        const QRectF badgeRect(picture.right() - sizes_.corner() - badgeSize.width(), picture.top() + sizes_.corner(),
                               badgeSize.width(), badgeSize.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(onboardingColor(OnboardingInk::paper));
        // A radius of half the height gives fully round ends.
        painter.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
        painter.setFont(badgeFont);
        painter.setPen(onboardingColor(OnboardingInk::ink));
        painter.drawText(badgeRect, Qt::AlignCenter, badge);

        // From the picture's top to the title's line, the same steps the centring above added up.
        y += sizes_.photo.height() + spacing;
        const QRectF title(frame.left() + 8, y, frame.width() - 16, titleHeight);
        futureDrawLine(painter, paperText(localized("定制你家宝贝", "开箱引导幕5定制卡片标题")), sizes_.titleFont(),
                 OnboardingInk::ink, title);
        futureDrawLine(painter, paperText(localized("官网或手机上传 · 电脑同步", "开箱引导幕5定制卡片说明")),
                 sizes_.bodyFont(), OnboardingInk::mutedBrown,
                 QRectF(title.left(), title.bottom() + spacing, title.width(), bodyHeight));
    }

    OnboardingViewContext& context_;
    MacOnboardingRootModel& model_;
    FutureSizes sizes_;
    QPixmap box_;
    OnboardingVideoLayerView* clip_ = nullptr;
    FutureCard* spoilerCard_ = nullptr;
    FutureCard* customCard_ = nullptr;
    PaperSpringValue tilt_;
    TimerHandle tiltFrames_;
    // The starting values of this and the fields below differ from ordinary state, so that the
    // first sync fills in the clip and the custom card.
    int shownToken_ = -1;
    std::string shownClip_;
    double shownProgress_ = -1;
    int shownIndex_ = -1;
    Subscription watch_;
};

}  // namespace

QWidget* makeFutureRow(OnboardingViewContext& context, QWidget* parent) { return new FutureRow(context, parent); }

}  // namespace nappaw
